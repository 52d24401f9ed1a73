#pragma once

#include "platform/AdNetwork.h"

#include <QString>

#include <functional>
#include <memory>

// The rewarded-video flow over the ad network's SDK: load one video, show it, and when the SDK
// reports the reward ask the game server to grant it. Everything runs on the main thread, which
// awaits the server's calls with input held, like the screens do.
//
// The home tab's ad button is the only caller. The reward arrives seconds later (the video covers the
// screen meanwhile), possibly after the tab closed, so the tab checks its opening:
//
//     AdHelper::OfferRewardAd(AdHelper::RefreshAfterReward(
//         [this, opening = CurrentOpening()](const QString& assets, const QString& balance) {
//             if (opening.IsCurrent()) { textAssets.SetText(assets); textBalance.SetText(balance); }
//         }));
class AdHelper
{
  public:
    class RewardVideoAdListener;
    class RewardAdInteractionListener;
    class AppDownloadListener;

    // The SDK's ad loader: made on first use, kept for the life of the process.
    static inline std::shared_ptr<platform::AdNative> adNative;

    // Once at start-up: initialises the SDK and logs how that went.
    static void Init();

    // Requests one rewarded video and shows it once loaded; `rewardAction` runs after the server
    // granted the reward. While a video is loading or playing another request starts nothing (and
    // false is returned): the server pays one reward per period, so a second video could only be
    // refused.
    static bool ShowRewardAd(std::function<void()> rewardAction);
    static bool IsInProgress() { return s_InProgress; }

    // The ad button: with the cached account's canWatchAd at 0 or less only the toast NoAdText is
    // shown and nothing is requested; otherwise ShowRewardAd. True when a video was requested.
    static bool OfferRewardAd(std::function<void()> rewardAction);

    // The home tab's reward action: clears canWatchAd on the cached account, fetches the account
    // (Account.getInfo) and hands its assets and balance as money texts to `showMoney`. The cached
    // account is otherwise kept; the tab reloads it the next time it is shown.
    static std::function<void()>
    RefreshAfterReward(std::function<void(const QString& assets, const QString& balance)> showMoney);

    // The request of one press, from the build settings and the signed-in account.
    static platform::AdSlot BuildSlot();

    // Forgets the loader and any video in flight, for a new ad network (tests swap the stand-in).
    static void Reset();

    static inline const QString NoAdText = QStringLiteral("暂时没有广告，请过一会再来吧~");
    static inline const QString RewardFailedText = QStringLiteral("未知错误！");
    static inline const QString RewardGrantedText = QStringLiteral("成功领取奖励！");
    static inline const QString MediaExtra = QStringLiteral("media_extra");
    static constexpr int HorizontalOrientation = 1;

  private:
    static void Show(const std::shared_ptr<platform::RewardVideoAd>& ad);
    static void VerifyReward(const std::function<void()>& rewardAction);
    // The video of request `request` is over (failed to load, or closed).
    static void Finished(int request);

    static inline bool s_InProgress = false;
    // The ad being shown, held weakly: while it plays it and its listener own each other, and only
    // its close or a reset (disposing it) ends that.
    static inline std::weak_ptr<platform::RewardVideoAd> s_Showing;
    static inline int s_Request = 0;
};
