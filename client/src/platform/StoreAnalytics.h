#pragma once

#include <QString>

#include <memory>

namespace platform {

// The app store's analytics. The default stand-in only logs what it is told.
class StoreAnalytics
{
  public:
    virtual ~StoreAnalytics() = default;
    virtual void Start(const QString& clientId, const QString& channel, const QString& gameVersion) = 0;
    virtual void SetUser(const QString& userId) = 0;

    static StoreAnalytics& Instance();
    static void SetInstance(std::unique_ptr<StoreAnalytics> instance);
};

class LogStoreAnalytics : public StoreAnalytics
{
  public:
    void Start(const QString& clientId, const QString& channel, const QString& gameVersion) override;
    void SetUser(const QString& userId) override;
};

} // namespace platform
