#pragma once

#include <QString>

#include <memory>

namespace platform {

// The game-analytics service. The default stand-in only logs what it is told.
class GameAnalytics
{
  public:
    virtual ~GameAnalytics() = default;
    virtual void Start(const QString& appId, const QString& channel) = 0;
    // The player's account id, reported as a registered profile.
    virtual void SetProfileId(const QString& profileId) = 0;

    static GameAnalytics& Instance();
    static void SetInstance(std::unique_ptr<GameAnalytics> instance);
};

class LogGameAnalytics : public GameAnalytics
{
  public:
    void Start(const QString& appId, const QString& channel) override;
    void SetProfileId(const QString& profileId) override;
};

} // namespace platform
