#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// A rewarded-video ad network in the shape such SDKs have: initialise, make a loader, load an ad
// for a slot with a load listener, attach playback and download listeners, show, dispose.
// Every callback arrives on the main thread.

struct AdSlot
{
    QString codeId;
    bool supportDeepLink = true;
    int imageWidth = 1080;
    int imageHeight = 1920;
    QString userId;
    QString mediaExtra;
    // 1 horizontal, 0 vertical.
    int orientation = 0;
};

class RewardAdInteractionListener
{
  public:
    virtual ~RewardAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoSkip() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError() = 0;
    virtual void OnRewardVerify(bool rewardVerify, int rewardAmount, const QString& rewardName) = 0;
};

class AppDownloadListener
{
  public:
    virtual ~AppDownloadListener() = default;
    virtual void OnIdle() = 0;
    virtual void OnDownloadActive(qint64 totalBytes, qint64 currBytes, const QString& fileName,
                                  const QString& appName) = 0;
    virtual void OnDownloadPaused(qint64 totalBytes, qint64 currBytes, const QString& fileName,
                                  const QString& appName) = 0;
    virtual void OnDownloadFailed(qint64 totalBytes, qint64 currBytes, const QString& fileName,
                                  const QString& appName) = 0;
    virtual void OnDownloadFinished(qint64 totalBytes, const QString& fileName, const QString& appName) = 0;
    virtual void OnInstalled(const QString& fileName, const QString& appName) = 0;
};

class RewardVideoAd
{
  public:
    virtual ~RewardVideoAd() = default;
    virtual void SetRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionListener> listener) = 0;
    virtual void SetDownloadListener(std::shared_ptr<AppDownloadListener> listener) = 0;
    virtual void ShowRewardVideoAd() = 0;
    // Releases the ad; an ad being shown is taken off the screen without further callbacks.
    virtual void Dispose() = 0;
};

class RewardVideoAdListener
{
  public:
    virtual ~RewardVideoAdListener() = default;
    virtual void OnError(int code, const QString& message) = 0;
    virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnRewardVideoCached() = 0;
};

class AdNative
{
  public:
    virtual ~AdNative() = default;
    virtual void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoAdListener> listener) = 0;
};

class AdNetwork
{
  public:
    virtual ~AdNetwork() = default;
    virtual void Init(const QString& appName, std::function<void(bool success, const QString& message)> done) = 0;
    virtual std::shared_ptr<AdNative> CreateAdNative() = 0;
    virtual void RequestPermissionIfNecessary() = 0;

    static AdNetwork& Instance();
    static void SetInstance(std::unique_ptr<AdNetwork> instance);
};

} // namespace platform
