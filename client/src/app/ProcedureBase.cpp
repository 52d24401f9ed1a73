/*
 * Gives procedures their version address and keeps the event subscriptions they make. Each
 * subscription is stored with its token, and leaving the procedure uses that list to take them
 * back. A subclass that overrides OnLeave must call this one, or its handlers stay subscribed.
 */
#include "app/ProcedureBase.h"

#include "app/BuildInfo.h"
#include "app/BuiltinDataComponent.h"
#include "core/GameEntry.h"
#include "engine/Log.h"
#include "framework/EventComponent.h"

#include <QSysInfo>

// Qt defines Q_OS_LINUX on Android as well, so the Android test has to come before the Linux one.
std::optional<QString> ProcedureBase::PlatformPath()
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("Android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("IOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("MacOS");
#elif defined(Q_OS_LINUX)
    // The desktop build runs here; the version host publishes a Linux folder for it.
    return QStringLiteral("Linux");
#else
    return std::nullopt;
#endif
}

std::optional<QString> ProcedureBase::CheckVersionUrl()
{
    const BuildInfo* buildInfo = GameEntry::BuiltinData ? GameEntry::BuiltinData->GetBuildInfo() : nullptr;
    if (!buildInfo) {
        Log::Error(QStringLiteral("Build info is missing; can not check the version."));
        return std::nullopt;
    }
    const std::optional<QString> platform = PlatformPath();
    if (!platform) {
        Log::Error(QStringLiteral("Platform '%1' is not supported.").arg(QSysInfo::productType()));
        return std::nullopt;
    }
    // Works on a copy, since replace() changes the string in place and the build info must keep
    // its "{0}". On Windows "{0}/version" becomes "Windows/version".
    QString url = buildInfo->CheckVersionUrl;
    return url.replace(QStringLiteral("{0}"), *platform);
}

// Wraps the handler to drop the sender argument. Without an event component nothing is subscribed
// or stored.
void ProcedureBase::AddSubscription(int id, std::function<void(const fw::GameEventArgs&)> handler)
{
    if (!GameEntry::Event)
        return;
    const int token = GameEntry::Event->Subscribe(
        id, [handler = std::move(handler)](QObject*, const fw::GameEventArgs& e) { handler(e); });
    m_Subscriptions.emplace_back(id, token);
}

void ProcedureBase::UnsubscribeAll()
{
    if (GameEntry::Event)
        for (const auto& [id, token] : m_Subscriptions)
            GameEntry::Event->Unsubscribe(id, token);
    // Clearing the list keeps a second call from giving back the same tokens again.
    m_Subscriptions.clear();
}

void ProcedureBase::OnLeave(fw::ProcedureOwner& owner, bool isShutdown)
{
    UnsubscribeAll();
    SystemProcedure::OnLeave(owner, isShutdown);
}
