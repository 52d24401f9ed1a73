#include "engine/FrameClock.h"

#include <exception>

#include "engine/Log.h"

namespace engine {

namespace {
// Scaled time of one frame is clamped to this, so a stall (a loaded machine, a debugger
// stop) does not make every animation jump to its end. Real time is never clamped.
constexpr float MaxFrameSeconds = 0.25f;
} // namespace

FrameClock* FrameClock::Instance()
{
    static FrameClock* clock = new FrameClock();
    return clock;
}

FrameClock::FrameClock()
{
    m_SinceStartup.start();
    m_Timer.setTimerType(Qt::PreciseTimer);
    m_Timer.setInterval(16);
    connect(&m_Timer, &QTimer::timeout, this, &FrameClock::OnTimer);
}

void FrameClock::Start()
{
    m_Started = true;
    UpdateTimer();
}

void FrameClock::Stop()
{
    m_Started = false;
    UpdateTimer();
}

void FrameClock::UpdateTimer()
{
    const bool tick = m_Started && m_Demands > 0;
    if (tick == m_Timer.isActive())
        return;
    if (!tick) {
        m_Timer.stop();
        return;
    }
    // After a rest the first frame is one interval long, not the whole rest.
    m_LastFrameNs = m_SinceStartup.nsecsElapsed();
    m_Timer.start();
}

FrameClock::Demand::Demand() : m_Held(true)
{
    FrameClock* clock = Instance();
    ++clock->m_Demands;
    clock->UpdateTimer();
}

FrameClock::Demand::~Demand()
{
    if (!m_Held)
        return;
    FrameClock* clock = Instance();
    --clock->m_Demands;
    clock->UpdateTimer();
}

void FrameClock::Keep(std::optional<Demand>& slot, bool needed)
{
    if (needed && !slot)
        slot.emplace();
    else if (!needed && slot)
        slot.reset();
}

void FrameClock::SetFrameInterval(int milliseconds)
{
    m_Timer.setInterval(milliseconds < 1 ? 1 : milliseconds);
}

bool FrameClock::IsRunning() const
{
    return m_Started;
}

bool FrameClock::IsTicking() const
{
    return m_Timer.isActive();
}

void FrameClock::SetTimeScale(float scale)
{
    m_TimeScale = scale < 0.0f ? 0.0f : scale;
}

double FrameClock::RealTimeSinceStartup() const
{
    return static_cast<double>(m_SinceStartup.nsecsElapsed()) / 1e9;
}

void FrameClock::StepForTest(float realSeconds)
{
    realSeconds = realSeconds < 0.0f ? 0.0f : realSeconds;
    Advance(realSeconds, realSeconds);
}

void FrameClock::OnTimer()
{
    const qint64 now = m_SinceStartup.nsecsElapsed();
    const float real = static_cast<float>(now - m_LastFrameNs) / 1e9f;
    m_LastFrameNs = now;
    Advance(real, real > MaxFrameSeconds ? MaxFrameSeconds : real);
}

void FrameClock::RequestTurn()
{
    if (m_TurnPosted || !m_Started)
        return;
    m_TurnPosted = true;
    QMetaObject::invokeMethod(this, &FrameClock::RunTurn, Qt::QueuedConnection);
}

void FrameClock::RunTurn()
{
    // Cleared first: work done in this turn may ask for the next one.
    m_TurnPosted = false;
    if (m_Started)
        Guarded("Turn", [this] { emit Turn(); });
}

template <class Emit> void FrameClock::Guarded(const char* what, Emit&& emitSignal)
{
    // Handlers are expected to guard themselves; this only keeps an escaped exception out of
    // Qt's event loop. The rest of this pass's handlers are skipped in that case.
    try {
        emitSignal();
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("%1 update failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
    } catch (...) {
        Log::Error(QStringLiteral("%1 update failed with an unknown exception.").arg(QLatin1String(what)));
    }
}

void FrameClock::Advance(float realSeconds, float gameSeconds)
{
    m_UnscaledDeltaTime = realSeconds;
    m_DeltaTime = gameSeconds * m_TimeScale;
    ++m_FrameCount;
    Guarded("Frame", [this] { emit Tick(m_DeltaTime, m_UnscaledDeltaTime); });
}

} // namespace engine
