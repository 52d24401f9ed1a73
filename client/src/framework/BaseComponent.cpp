/*
 * Holds the game speed, passes it to an attached clock, and runs the orderly end of the program.
 * Pausing is simply speed 0, so each speed change goes through SetGameSpeed, which updates the
 * clock and then emits the signal. Shutdown runs the hooks first, then shuts the framework down,
 * and last restarts or quits the application if asked.
 */
#include "framework/BaseComponent.h"

#include <QCoreApplication>
#include <QProcess>
#include <exception>

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/FrameworkEntry.h"

namespace fw {

BaseComponent::BaseComponent(QObject* parent) : FrameworkComponent(parent) {}

BaseComponent::~BaseComponent() = default;

void BaseComponent::AttachClock(engine::FrameClock* clock)
{
    m_Clock = clock;
    // A clock attached late takes over the speed set before it came.
    if (m_Clock)
        m_Clock->SetTimeScale(m_GameSpeed);
}

void BaseComponent::SetGameSpeed(float speed)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(speed >= 0.0f))
        speed = 0.0f;
    if (speed == m_GameSpeed)
        return;
    m_GameSpeed = speed;
    if (m_Clock)
        m_Clock->SetTimeScale(speed);
    emit GameSpeedChanged(speed);
}

void BaseComponent::PauseGame()
{
    if (IsGamePaused())
        return;
    m_SpeedBeforePause = m_GameSpeed;
    SetGameSpeed(0.0f);
}

void BaseComponent::ResumeGame()
{
    if (!IsGamePaused())
        return;
    SetGameSpeed(m_SpeedBeforePause);
}

void BaseComponent::ResetNormalGameSpeed()
{
    SetGameSpeed(1.0f);
}

void BaseComponent::AddShutdownHook(std::function<void()> hook)
{
    if (hook)
        m_ShutdownHooks.push_back(std::move(hook));
}

void BaseComponent::Shutdown(ShutdownType type)
{
    if (m_ShuttingDown)
        return;
    // Set before the hooks run, so a hook that calls Shutdown again returns at once.
    m_ShuttingDown = true;
    Log::Info(QStringLiteral("Shutdown game framework (%1)...")
                  .arg(type == ShutdownType::Quit      ? QStringLiteral("quit")
                       : type == ShutdownType::Restart ? QStringLiteral("restart")
                                                       : QStringLiteral("none")));
    std::vector<std::function<void()>> hooks;
    // The hooks move to a local list, so a hook that registers another cannot invalidate the
    // iterators of this loop.
    hooks.swap(m_ShutdownHooks);
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        // Each hook has its own try block, so one that throws does not keep the rest from running.
        try {
            (*it)();
        } catch (const std::exception& e) {
            Log::Error(QStringLiteral("Shutdown hook failed: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            Log::Error(QStringLiteral("Shutdown hook failed with an unknown exception."));
        }
    }
    FrameworkEntry::Shutdown();
    if (type == ShutdownType::None)
        return;
    if (type == ShutdownType::Restart && QCoreApplication::instance()) {
        // The first argument is the program itself, which startDetached takes separately.
        QStringList arguments = QCoreApplication::arguments();
        if (!arguments.isEmpty())
            arguments.removeFirst();
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
            Log::Error(QStringLiteral("Can not restart the application."));
    }
    // Queued: quitting now, before exec() or inside a handler, would be lost or cut the handler short.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace fw
