#include "ui_fixture.h"

#include "ads/AdHelper.h"
#include "core/BuildSettings.h"
#include "app_log_helpers.h"
#include "data/GameDataComponent.h"
#include "net/RpcComponent.h"
#include "platform/LocalAdNetwork.h"
#include "support/FakeAdNetwork.h"
#include "support/FakeGameServer.h"
#include "ui/InputHold.h"

namespace {

using AccountInfo = AccountClient::AccountInfo;
using Code = AccountClient::Code;
using Void = AccountClient::Void;

Code WithCode(int value)
{
    Code code;
    code.set_code(value);
    return code;
}

class RewardVideoTest : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // AdHelper is used through static calls, so its state outlives a fixture and is reset both
        // before and after each test.
        AdHelper::Reset();
        BuildSettings::Instance().Set(BuildSettings::RewardAdSlotIdKey, QStringLiteral("reward-slot-7"));

        // The test keeps a second reference to the cached account, so it can tell whether the flow
        // changed this object or put another in its place.
        account = std::make_shared<AccountInfo>();
        account->set_id(4207);
        account->set_canwatchad(1);
        gameData.accountInfo = account;
        GameEntry::GameData = &gameData;

        // The account that getInfo returns differs from the cached one in assets, balance and
        // flag, so a checked value shows which of the two it came from.
        AccountInfo fresh;
        fresh.set_id(4207);
        fresh.set_assets(3000000);
        fresh.set_balance(2500500);
        fresh.set_canwatchad(0);
        server.SetReply("getInfo", fresh);
        server.SetReply("verifyReward", WithCode(0));
        server.Start();
        rpc.ConnectToServer(server.Target());
        GameEntry::RpcComponent = &rpc;
        // Drops what the setup itself logged, so that LogHas finds only lines of the test.
        Log::ClearHistory();
    }

    void TearDown() override
    {
        AdHelper::Reset();
        FakeAdNetwork::Uninstall();
        // The timings are static and the first test shortens them, so they are set back for
        // whatever runs next.
        platform::LocalAdNetwork::SetTimings(300, 5, 1000);
        server.Stop();
        // The pointers refer to members of this fixture and must not outlive it.
        GameEntry::RpcComponent = nullptr;
        GameEntry::GameData = nullptr;
        UiFixture::TearDown();
    }

    // The texts of the toast lines in their order; a line without a child named "Text" is left
    // out.
    QStringList Toasts() const
    {
        QStringList texts;
        for (QQuickItem* line : toasts.Lines())
            if (QQuickItem* text = engine::NodePath::Find(line, "Text"))
                texts << text->property("text").toString();
        return texts;
    }

    // Presses the ad button with the home tab's refresh action, counting how often it ran.
    bool Press()
    {
        return AdHelper::OfferRewardAd(
            AdHelper::RefreshAfterReward([this](const QString& assets, const QString& balance) {
                // The amounts arrive as text ready to show; the fields keep the last pair.
                ++refreshes;
                shownAssets = assets;
                shownBalance = balance;
            }));
    }

    // Waits for the calls the reward made, as the player waits with input held.
    bool Settle()
    {
        return WaitFor([&] { return rpc.InFlight() == 0 && !InputHold::Instance().IsHeld(); });
    }

    // The fake network's ad of the last press, once loaded and shown.
    std::shared_ptr<FakeAdNetwork::Ad> ShownAd(FakeAdNetwork* network)
    {
        // The load is answered later, so this waits for the newest ad to be shown. The result is
        // null when the wait runs out, which callers have to check.
        if (!WaitFor([&] { return !network->ads.empty() && network->ads.back()->shows > 0; }))
            return nullptr;
        return network->ads.back();
    }

    FakeGameServer server;
    RpcComponent rpc;
    GameDataComponent gameData;
    std::shared_ptr<AccountInfo> account;
    int refreshes = 0;
    QString shownAssets, shownBalance;
};

TEST_F(RewardVideoTest, AWatchedVideoOnTheLocalNetworkIsGrantedRefreshedAndNotOfferedAgain)
{
    platform::LocalAdNetwork::SetTimings(10, 1, 10);
    ASSERT_TRUE(Press());
    ASSERT_TRUE(WaitFor([&] { return LogHas("rewardVideoAd close"); }));
    ASSERT_TRUE(Settle());

    EXPECT_EQ(server.CallCount("verifyReward"), 1u);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(server.CallCount("getInfo"), 1u);
    EXPECT_EQ(shownAssets, QStringLiteral("3000"));
    EXPECT_EQ(shownBalance, QStringLiteral("2500.5"));
    EXPECT_EQ(account->canwatchad(), 0);
    EXPECT_EQ(gameData.accountInfo, account) << "the cached account is not replaced by the fetched one";
    EXPECT_EQ(account->assets(), 0);
    EXPECT_EQ(Toasts(), QStringList{AdHelper::RewardGrantedText});
    EXPECT_FALSE(AdHelper::IsInProgress());

    QStringList flow;
    for (const QString& line : Log::LastLines(2000))
        for (const char* event : {"OnRewardVideoAdLoad", "OnRewardVideoCached", "rewardVideoAd show",
                                  "rewardVideoAd complete", "rewardVideoAd verify:", "rewardVideoAd close"})
            if (line.contains(QLatin1String(event)))
                flow << line.mid(line.indexOf(QLatin1String(event)));
    EXPECT_EQ(flow,
              (QStringList{"OnRewardVideoAdLoad", "OnRewardVideoCached", "rewardVideoAd show", "rewardVideoAd complete",
                           "rewardVideoAd verify:True amount:1000 name:文气", "rewardVideoAd close"}));

    // Before the tab reloads the account, the cleared flag alone answers the next press.
    EXPECT_FALSE(Press());
    EXPECT_EQ(Toasts().last(), AdHelper::NoAdText);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.CallCount("verifyReward"), 1u);
}

TEST_F(RewardVideoTest, TheServersCodeAloneDecidesWhateverTheVerifyFlagSays)
{
    const struct
    {
        const char* name;
        bool verify;
        int code;
        bool transportFails;
        QString toast;
        int refreshes;
        int canWatchAd;
    } cases[] = {
        {"granted", true, 0, false, AdHelper::RewardGrantedText, 1, 0},
        {"granted though the SDK says unverified", false, 0, false, AdHelper::RewardGrantedText, 1, 0},
        {"refused", true, 11, false, AdHelper::RewardFailedText, 0, 1},
        {"refused and unverified", false, 11, false, AdHelper::RewardFailedText, 0, 1},
        {"server unreachable", true, 0, true, QString(), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdNetwork* network = FakeAdNetwork::Install();
        AdHelper::Reset();
        server.ClearRequests();
        const int toastsBefore = int(toasts.Lines().size());
        refreshes = 0;
        account->set_canwatchad(1);
        server.SetReply("verifyReward", WithCode(c.code));
        if (c.transportFails)
            server.QueueStatus("verifyReward", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
        Log::ClearHistory();

        ASSERT_TRUE(Press());
        auto ad = ShownAd(network);
        ASSERT_NE(ad, nullptr);
        ad->Complete(c.verify);
        ad->Close();
        ASSERT_TRUE(Settle());

        EXPECT_EQ(server.CallCount("verifyReward"), 1u);
        EXPECT_EQ(server.Requests<Void>("verifyReward").size(), 1u);
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_EQ(account->canwatchad(), c.canWatchAd);
        const QStringList shown = Toasts().mid(toastsBefore);
        EXPECT_EQ(shown, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        EXPECT_EQ(LogHas("Account/verifyReward failed"), c.transportFails);
        EXPECT_TRUE(ad->disposed);
        EXPECT_FALSE(AdHelper::IsInProgress());
    }
}

TEST_F(RewardVideoTest, ClosingBeforeTheRewardGrantsNothingAndSendsNothing)
{
    FakeAdNetwork* network = FakeAdNetwork::Install();
    ASSERT_TRUE(Press());
    auto ad = ShownAd(network);
    ASSERT_NE(ad, nullptr);
    ad->Skip();
    ad->Close();
    // A reward the SDK would report after the close no longer reaches anyone.
    ad->Complete();
    // Gives a call that should not have been sent the chance to arrive before the zero counts are
    // checked.
    QCoreApplication::processEvents();

    EXPECT_TRUE(ad->disposed);
    EXPECT_EQ(server.CallCount("verifyReward"), 0u);
    EXPECT_EQ(server.CallCount("getInfo"), 0u);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(Toasts().isEmpty());
    // The flag is untouched, which is what allows the second press below.
    EXPECT_EQ(account->canwatchad(), 1);
    EXPECT_TRUE(LogHas("rewardVideoAd skip"));

    // The button works again.
    ASSERT_TRUE(Press());
    EXPECT_NE(ShownAd(network), nullptr);
    // The second press requests a new video instead of showing the skipped one again.
    EXPECT_EQ(network->requests.size(), 2u);
}

TEST_F(RewardVideoTest, PressingAgainWhileLoadingOrPlayingStartsNothing)
{
    FakeAdNetwork* network = FakeAdNetwork::Install();
    ASSERT_TRUE(Press());
    EXPECT_FALSE(Press()) << "while loading";
    auto ad = ShownAd(network);
    ASSERT_NE(ad, nullptr);
    EXPECT_FALSE(Press()) << "while playing";
    ad->Complete();
    EXPECT_FALSE(AdHelper::ShowRewardAd({})) << "after the reward, before the close";
    ad->Close();
    ASSERT_TRUE(Settle());

    EXPECT_EQ(network->requests.size(), 1u);
    EXPECT_EQ(network->ads.size(), 1u);
    EXPECT_EQ(ad->shows, 1);
    EXPECT_EQ(server.CallCount("verifyReward"), 1u);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Toasts(), QStringList{AdHelper::RewardGrantedText});
}

TEST_F(RewardVideoTest, TheRequestCarriesTheSlotSettingsAndTheLoaderIsMadeOnce)
{
    FakeAdNetwork* network = FakeAdNetwork::Install();
    // Neither round completes the video, so the account's flag stays at 1 and the second press is
    // accepted.
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(Press());
        auto ad = ShownAd(network);
        ASSERT_NE(ad, nullptr);
        ad->Close();
    }
    ASSERT_EQ(network->requests.size(), 2u);
    const platform::AdSlot& slot = network->requests.front();
    EXPECT_EQ(slot.codeId, QStringLiteral("reward-slot-7"));
    EXPECT_TRUE(slot.supportDeepLink);
    EXPECT_EQ(slot.imageWidth, 1080);
    EXPECT_EQ(slot.imageHeight, 1920);
    EXPECT_EQ(slot.userId, QStringLiteral("4207"));
    EXPECT_EQ(slot.mediaExtra, QStringLiteral("media_extra"));
    EXPECT_EQ(slot.orientation, 1);
    // Both presses share one loader, while the permissions are requested on each press.
    EXPECT_EQ(network->loaders, 1);
    EXPECT_EQ(network->permissionRequests, 2);
}

TEST_F(RewardVideoTest, NothingIsRequestedWithoutAnAdToWatch)
{
    FakeAdNetwork* network = FakeAdNetwork::Install();
    // Three states count as having no ad: a flag of 0, a negative flag and no cached account. Each
    // gives the same toast, and none gets as far as creating a loader.
    account->set_canwatchad(0);
    EXPECT_FALSE(Press());
    account->set_canwatchad(-1);
    EXPECT_FALSE(Press());
    gameData.accountInfo.reset();
    EXPECT_FALSE(Press());
    QCoreApplication::processEvents();
    EXPECT_EQ(Toasts(), QStringList(3, AdHelper::NoAdText));
    EXPECT_TRUE(network->requests.empty());
    EXPECT_EQ(network->loaders, 0);
}

TEST_F(RewardVideoTest, AFailedLoadIsLoggedShowsNothingAndFreesTheButton)
{
    // The two ways a load can fail: the network reports an error, or it answers without an ad.
    const struct
    {
        FakeAdNetwork::LoadAnswer answer;
        const char* errorLine;
    } cases[] = {
        {FakeAdNetwork::LoadAnswer::Error, "OnRewardError: no fill"},
        {FakeAdNetwork::LoadAnswer::NullAd, "请先加载广告"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorLine);
        FakeAdNetwork* network = FakeAdNetwork::Install();
        AdHelper::Reset();
        Log::ClearHistory();
        network->QueueLoadAnswer(c.answer);
        ASSERT_TRUE(Press());
        // The press itself is accepted; the failure shows only later, when the flow is no longer
        // in progress.
        ASSERT_TRUE(WaitFor([&] { return !AdHelper::IsInProgress(); }));
        EXPECT_TRUE(LogHas(c.errorLine));
        EXPECT_TRUE(Toasts().isEmpty());
        EXPECT_EQ(server.CallCount("verifyReward"), 0u);
        // The queued answer served one load, so this press gets a normal ad.
        ASSERT_TRUE(Press()) << "the button can be pressed again";
        EXPECT_NE(ShownAd(network), nullptr);
        // Closes the ad so that the next case does not start with one still playing.
        network->ads.back()->Close();
    }
}

} // namespace
