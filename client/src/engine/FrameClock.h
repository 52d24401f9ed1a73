#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

namespace engine {

// The one frame loop of the client. Everything that moves over time (form updates, fades, toasts,
// routines) hangs off Tick, so pausing the game is one time-scale change.
//
// It ticks only while something needs it: each such thing holds a Demand (a routine running, a toast
// shown, a procedure that waits frame by frame, the guide's hole closing, a sound fading). With none
// held the clock rests and the client uses no CPU; Qt's scene graph draws whatever changes without it.
// Work that only needs a turn (a load that finished, a tap a procedure waited for) asks for one with
// RequestTurn, resting or not.
class FrameClock : public QObject
{
    Q_OBJECT
  public:
    static FrameClock* Instance();

    // Started, the clock ticks while a demand is held and rests otherwise; stopped, it never ticks and
    // frames are only the ones stepped by hand.
    void Start();
    void Stop();
    bool IsRunning() const;
    // Whether frames are ticking now (started and in demand).
    bool IsTicking() const;

    // Keeps the clock ticking while it lives. Main thread only.
    class Demand
    {
      public:
        Demand();
        ~Demand();
        Demand(Demand&& other) noexcept : m_Held(other.m_Held) { other.m_Held = false; }
        Demand(const Demand&) = delete;
        Demand& operator=(const Demand&) = delete;
        Demand& operator=(Demand&&) = delete;

      private:
        bool m_Held;
    };
    // Takes or gives back the demand kept in `slot`: a helper for owners whose need comes and goes.
    static void Keep(std::optional<Demand>& slot, bool needed);
    int Demands() const { return m_Demands; }
    // 16 ms unless set; a running clock takes the new interval from its next frame.
    void SetFrameInterval(int milliseconds);
    int FrameInterval() const { return m_Timer.interval(); }

    // 0 pauses scaled time; realElapse keeps running so paused screens can still animate.
    void SetTimeScale(float scale);
    float TimeScale() const { return m_TimeScale; }

    double RealTimeSinceStartup() const;
    quint64 FrameCount() const { return m_FrameCount; }
    float DeltaTime() const { return m_DeltaTime; }
    float UnscaledDeltaTime() const { return m_UnscaledDeltaTime; }

    // Emits one Tick synchronously, as if `realSeconds` had passed since the previous frame
    // (without the stall clamp that live frames get).
    void StepForTest(float realSeconds);

    // Work that is waiting for nothing but its next turn (a finished load, a procedure that can
    // move on) asks for one here instead of idling until the next tick, which may never come while
    // the clock rests. A turn is one extra pass of the components that queue work, on the next pass
    // of the event loop; it advances no time, so nothing that animates or draws hangs off it. Only
    // while the clock is started: frames stepped by hand stay exactly the frames asked for. Main
    // thread only.
    void RequestTurn();


  signals:
    // Handlers run in connection order; connecting or disconnecting during a tick is safe
    // (a handler connected during a tick first runs on the next one).
    void Tick(float elapseSeconds, float realElapseSeconds);
    // Carries no time; its handlers run queued work and must not ask for another turn when they
    // found none, or the loop never rests.
    void Turn();

  private:
    FrameClock();
    void OnTimer();
    void UpdateTimer();
    void Advance(float realSeconds, float gameSeconds);
    void RunTurn();
    template <class Emit> void Guarded(const char* what, Emit&& emitSignal);

    QTimer m_Timer;
    QElapsedTimer m_SinceStartup;
    qint64 m_LastFrameNs = 0;
    float m_TimeScale = 1.0f;
    float m_DeltaTime = 0.0f;
    float m_UnscaledDeltaTime = 0.0f;
    quint64 m_FrameCount = 0;
    bool m_TurnPosted = false;
    bool m_Started = false;
    int m_Demands = 0;
};

} // namespace engine
