#include "engine/FrameClock.h"

#include <exception>

#include "engine/Log.h"

namespace engine {

namespace {
// Scaled time of one frame is clamped to this, so a stall (a blocking server call, a debugger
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
    if (m_Timer.isActive())
        return;
    m_LastFrameNs = m_SinceStartup.nsecsElapsed();
    m_Timer.start();
}

void FrameClock::Stop()
{
    m_Timer.stop();
}

bool FrameClock::IsRunning() const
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

void FrameClock::Advance(float realSeconds, float gameSeconds)
{
    m_UnscaledDeltaTime = realSeconds;
    m_DeltaTime = gameSeconds * m_TimeScale;
    ++m_FrameCount;
    // Handlers are expected to guard themselves; this only keeps an escaped exception out of
    // Qt's event loop. The rest of this frame's handlers are skipped in that case.
    try {
        emit Tick(m_DeltaTime, m_UnscaledDeltaTime);
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("Frame update failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        Log::Error(QStringLiteral("Frame update failed with an unknown exception."));
    }
}

} // namespace engine
