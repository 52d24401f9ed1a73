#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace engine {

// The one frame loop of the client. Everything that moves over time (form updates, fades, toasts,
// routines) hangs off Tick, so pausing the game is one time-scale change.
class FrameClock : public QObject
{
    Q_OBJECT
  public:
    static FrameClock* Instance();

    void Start();
    void Stop();
    bool IsRunning() const;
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
    // move on) asks for one here instead of idling until the next 16 ms tick. A turn is one extra
    // pass of the components that queue work, on the next pass of the event loop; it advances no
    // time, so nothing that animates or draws hangs off it. Only while the clock runs: frames
    // stepped by hand stay exactly the frames asked for. Main thread only.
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
};

} // namespace engine
