/*
 * Keeps one replaceable analytics object for the whole process, built on first use, whose default
 * merely logs the calls it gets.
 */
#include "platform/StoreAnalytics.h"

#include "engine/Log.h"

namespace platform {

namespace {
std::unique_ptr<StoreAnalytics>& Slot()
{
    static std::unique_ptr<StoreAnalytics> instance = std::make_unique<LogStoreAnalytics>();
    return instance;
}
} // namespace

StoreAnalytics& StoreAnalytics::Instance()
{
    return *Slot();
}

void StoreAnalytics::SetInstance(std::unique_ptr<StoreAnalytics> instance)
{
    // Null brings the logging default back, so the slot isn't left empty by this call.
    Slot() = instance ? std::move(instance) : std::make_unique<LogStoreAnalytics>();
}

void LogStoreAnalytics::Start(const QString& clientId, const QString& channel, const QString& gameVersion)
{
    // One arg() call fills the three places together, so a "%2" inside an id stays literal.
    Log::Info(QStringLiteral("StoreAnalytics start, client id '%1', channel '%2', version '%3'.")
                  .arg(clientId, channel, gameVersion));
}

void LogStoreAnalytics::SetUser(const QString& userId)
{
    Log::Info(QStringLiteral("StoreAnalytics user '%1'.").arg(userId));
}

} // namespace platform
