#include "ads/AdHelper.h"

#include <utility>

#include "core/BuildSettings.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/MoneyUtility.h"
#include "engine/Log.h"
#include "net/RpcComponent.h"
#include "ui/Dispatch.h"
#include "ui/InputHold.h"
#include "ui/ToastManagerComponent.h"

namespace {

QString TrueFalse(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

void Toast(const QString& text)
{
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->Show(text);
}

// A borrowed pointer into the game data, null without the component or without account info.
// Callers fetch it anew each time instead of keeping it.
GameDataComponent::AccountInfo* CachedAccount()
{
    return GameEntry::GameData ? GameEntry::GameData->accountInfo.get() : nullptr;
}

} // namespace

class AdHelper::AppDownloadListener : public platform::AppDownloadListener
{
  public:
    void OnIdle() override {}
    void OnDownloadActive(qint64, qint64, const QString&, const QString&) override
    {
        Log::Info(QStringLiteral("下载中，点击下载区域暂停"));
    }
    void OnDownloadPaused(qint64, qint64, const QString&, const QString&) override
    {
        Log::Info(QStringLiteral("下载暂停，点击下载区域继续"));
    }
    void OnDownloadFailed(qint64, qint64, const QString&, const QString&) override
    {
        Log::Error(QStringLiteral("下载失败，点击下载区域重新下载"));
    }
    void OnDownloadFinished(qint64, const QString&, const QString&) override { Log::Info(QStringLiteral("下载完成")); }
    void OnInstalled(const QString&, const QString&) override
    {
        Log::Info(QStringLiteral("安装完成，点击下载区域打开"));
    }
};

class AdHelper::RewardAdInteractionListener : public platform::RewardAdInteractionListener,
                                              public std::enable_shared_from_this<RewardAdInteractionListener>
{
  public:
    RewardAdInteractionListener(std::shared_ptr<platform::RewardVideoAd> loaded, std::function<void()> rewardAction,
                                int request)
        : ad(std::move(loaded)), rewardCallback(std::move(rewardAction)), m_Request(request)
    {
    }

    void OnAdShow() override { Log::Info(QStringLiteral("rewardVideoAd show")); }
    void OnAdVideoBarClick() override { Log::Info(QStringLiteral("rewardVideoAd bar click")); }

    void OnAdClose() override
    {
        Log::Info(QStringLiteral("rewardVideoAd close"));
        // Disposing the ad lets go of this listener, which must outlive its own callback.
        const auto self = shared_from_this();
        // Moving the pointer out empties the member before Dispose runs, so a repeated close finds
        // null and disposes nothing. It also ends the ownership cycle between ad and listener.
        if (const auto closed = std::move(ad))
            closed->Dispose();
        Finished(m_Request);
    }

    void OnVideoSkip() override { Log::Info(QStringLiteral("rewardVideoAd skip")); }
    void OnVideoComplete() override { Log::Info(QStringLiteral("rewardVideoAd complete")); }
    void OnVideoError() override { Log::Error(QStringLiteral("rewardVideoAd error")); }

    // Leaves the in-progress flag alone: only the close frees it, so the reward may be reported
    // before or after that.
    void OnRewardVerify(bool rewardVerify, int rewardAmount, const QString& rewardName) override
    {
        Log::Info(QStringLiteral("rewardVideoAd verify:") + TrueFalse(rewardVerify) + QStringLiteral(" amount:") +
                  QString::number(rewardAmount) + QStringLiteral(" name:") + rewardName);
        // The server alone decides: the SDK's verify flag is not trusted either way.
        VerifyReward(rewardCallback);
    }

    std::shared_ptr<platform::RewardVideoAd> ad;
    std::function<void()> rewardCallback;

  private:
    int m_Request;
};

class AdHelper::RewardVideoAdListener : public platform::RewardVideoAdListener
{
  public:
    using ShowStep = std::function<void(const std::shared_ptr<platform::RewardVideoAd>&)>;

    RewardVideoAdListener(int request, ShowStep showStep, std::function<void()> rewardAction)
        : callback(std::move(showStep)), rewardCallback(std::move(rewardAction)), m_Request(request)
    {
    }

    // No ad exists here, so the show step is not called and only the request is ended.
    void OnError(int, const QString& message) override
    {
        Log::Error(QStringLiteral("OnRewardError: ") + message);
        Finished(m_Request);
    }

    void OnRewardVideoAdLoad(std::shared_ptr<platform::RewardVideoAd> ad) override
    {
        Log::Info(QStringLiteral("OnRewardVideoAdLoad"));
        if (ad) {
            // Lets Reset find and dispose this ad while it plays; the strong reference is the one
            // held by the interaction listener.
            s_Showing = ad;
            ad->SetRewardAdInteractionListener(
                std::make_shared<AdHelper::RewardAdInteractionListener>(ad, rewardCallback, m_Request));
            ad->SetDownloadListener(std::make_shared<AdHelper::AppDownloadListener>());
        } else {
            Finished(m_Request);
        }
        // Also called with a null ad: the request has then already been ended above, and Show only
        // logs the error.
        callback(ad);
    }

    void OnExpressRewardVideoAdLoad(std::shared_ptr<platform::RewardVideoAd>) override {}

    void OnRewardVideoCached() override { Log::Info(QStringLiteral("OnRewardVideoCached")); }

    ShowStep callback;
    std::function<void()> rewardCallback;

  private:
    int m_Request;
};

void AdHelper::Init()
{
    platform::AdNetwork::Instance().Init(QStringLiteral("字市"), [](bool success, const QString& message) {
        Log::Info(QStringLiteral("Pangle Init: ") + TrueFalse(success) + QStringLiteral("-----") + message);
    });
}

platform::AdSlot AdHelper::BuildSlot()
{
    platform::AdSlot slot;
    slot.codeId = BuildSettings::Instance().RewardAdSlotId();
    slot.supportDeepLink = true;
    slot.imageWidth = 1080;
    slot.imageHeight = 1920;
    // Without a cached account the slot keeps its default userId and the request still goes out.
    if (const auto* account = CachedAccount())
        slot.userId = QString::number(account->id());
    slot.mediaExtra = MediaExtra;
    slot.orientation = HorizontalOrientation;
    return slot;
}

bool AdHelper::ShowRewardAd(std::function<void()> rewardAction)
{
    if (s_InProgress) {
        Log::Info(QStringLiteral("A reward video is already loading or playing; the press starts nothing."));
        return false;
    }
    const platform::AdSlot slot = BuildSlot();
    platform::AdNetwork& network = platform::AdNetwork::Instance();
    if (!adNative)
        adNative = network.CreateAdNative();
    network.RequestPermissionIfNecessary();
    if (!adNative) {
        Log::Error(QStringLiteral("The ad network gave no ad loader."));
        return false;
    }
    // Flag and number are set before the load starts, because a listener may be called back from
    // inside LoadRewardVideoAd. Set afterwards, the flag would stay true after such an immediate
    // failure and block later presses.
    s_InProgress = true;
    const int request = ++s_Request;
    adNative->LoadRewardVideoAd(
        slot, std::make_shared<RewardVideoAdListener>(request, &AdHelper::Show, std::move(rewardAction)));
    return true;
}

bool AdHelper::OfferRewardAd(std::function<void()> rewardAction)
{
    const auto* account = CachedAccount();
    // A missing account is treated like one with no ad left: toast, no request.
    if (!account || account->canwatchad() <= 0) {
        Toast(NoAdText);
        return false;
    }
    return ShowRewardAd(std::move(rewardAction));
}

std::function<void()>
AdHelper::RefreshAfterReward(std::function<void(const QString& assets, const QString& balance)> showMoney)
{
    return [showMoney = std::move(showMoney)] {
        // First, so that a failed fetch still keeps the button from asking for a reward already paid.
        if (auto* account = CachedAccount())
            account->set_canwatchad(0);
        Dispatch::Start("AdHelper.RefreshAfterReward", [showMoney]() -> QCoro::Task<> {
            const InputHold::Token hold;
            const auto info = co_await RpcComponent::Current().AccountClient().getInfo({});
            if (showMoney)
                showMoney(MoneyUtility::GetString(info.assets()), MoneyUtility::GetString(info.balance()));
        });
    };
}

void AdHelper::Reset()
{
    // s_Showing is emptied before Dispose, and lock() gives null if the ad is already gone.
    if (const auto showing = std::exchange(s_Showing, {}).lock())
        showing->Dispose();
    adNative.reset();
    s_InProgress = false;
    // Makes callbacks of the dropped request stale. With request 3 in flight, Reset moves the
    // number to 4 and the next press gets 5, so a late Finished(3) changes nothing.
    ++s_Request;
}

void AdHelper::Show(const std::shared_ptr<platform::RewardVideoAd>& ad)
{
    if (!ad) {
        Log::Error(QStringLiteral("请先加载广告"));
        return;
    }
    ad->ShowRewardVideoAd();
}

void AdHelper::VerifyReward(const std::function<void()>& rewardAction)
{
    Dispatch::Start("Account.verifyReward", [rewardAction]() -> QCoro::Task<> {
        const InputHold::Token hold;
        const auto reply = co_await RpcComponent::Current().AccountClient().verifyReward({});
        if (reply.code() != 0) {
            Toast(RewardFailedText);
            co_return;
        }
        Toast(RewardGrantedText);
        Dispatch::Run("AdHelper reward action", rewardAction);
    });
}

void AdHelper::Finished(int request)
{
    // Only the newest request may clear the flag; an older number belongs to a video dropped by
    // Reset.
    if (request == s_Request)
        s_InProgress = false;
}
