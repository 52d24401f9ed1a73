/*
 * Holds the process-wide analytics object in a lazily built static slot; unless another is
 * installed, calls end up as log lines.
 */
#include "platform/GameAnalytics.h"

#include "engine/Log.h"

namespace platform {

namespace {
std::unique_ptr<GameAnalytics>& Slot()
{
    static std::unique_ptr<GameAnalytics> instance = std::make_unique<LogGameAnalytics>();
    return instance;
}
} // namespace

GameAnalytics& GameAnalytics::Instance()
{
    return *Slot();
}

void GameAnalytics::SetInstance(std::unique_ptr<GameAnalytics> instance)
{
    // Null restores the logging default, so Instance() can dereference unchecked. The previous
    // object is destroyed here, ending references to it.
    Slot() = instance ? std::move(instance) : std::make_unique<LogGameAnalytics>();
}

void LogGameAnalytics::Start(const QString& appId, const QString& channel)
{
    Log::Info(QStringLiteral("GameAnalytics start, app id '%1', channel '%2'.").arg(appId, channel));
}

void LogGameAnalytics::SetProfileId(const QString& profileId)
{
    Log::Info(QStringLiteral("GameAnalytics profile '%1' (registered).").arg(profileId));
}

} // namespace platform
