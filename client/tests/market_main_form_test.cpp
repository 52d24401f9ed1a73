#include "support/ScreenFixture.h"

#include "ads/AdHelper.h"
#include "app_log_helpers.h"
#include "framework/SoundComponent.h"
#include "framework/SoundGroup.h"
#include "lists/CommonListForm.h"
#include "market/MainForm.h"
#include "market/MainHomeTab.h"
#include "signin/AnnouncementForm.h"
#include "signin/LoginForm.h"
#include "support/FakeAdNetwork.h"
#include "ui/DialogForm.h"

#include <QCoreApplication>

namespace {

using namespace com::brindlecove::grpc::service;

// Builds the reply for verifyReward. In these tests 0 grants the reward and 11 is a refusal.
Code WithCode(int value)
{
    Code code;
    code.set_code(value);
    return code;
}

// The amount is a plain count, not thousandths like the money fields: 50 shows as 50字 and 120000
// as 12万字.
StockAttribute Holding(const char* name, int64_t amount)
{
    StockAttribute holding;
    holding.set_stockname(name);
    holding.set_amount(amount);
    return holding;
}

class MainFormTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
        Log::ClearHistory();
        AdHelper::Reset();
        ads = FakeAdNetwork::Install();
        for (const auto& [id, name] : {std::pair{3, "诗词"}, std::pair{8, "山水"}}) {
            auto topic = std::make_shared<TopicInfo>();
            topic->set_id(id);
            topic->set_name(name);
            gameData.topicMap[id] = topic;
        }
        account = std::make_shared<AccountInfo>();
        account->set_id(42);
        account->set_name("墨客");
        account->set_assets(2000000);
        account->set_balance(1500500);
        account->set_canwatchad(1);
        // As the game start leaves it.
        gameData.accountInfo = account;
        gameData.accountFresh = true;
        settings->SetInt(MainForm::GuideKey, 1);
    }

    void TearDown() override
    {
        AdHelper::Reset();
        FakeAdNetwork::Uninstall();
        // The sound test points this at an object on its own stack, which is gone by now. Clearing
        // it keeps later code from following the old pointer.
        GameEntry::Sound = nullptr;
        ScreenFixture::TearDown();
    }

    // The extra frame lays the form out, so that clicks find the buttons in their places. The
    // result can be null, so tests assert on it before they go on.
    MainForm* OpenMain()
    {
        MainForm* form = Open<MainForm>();
        Frame();
        return form;
    }
    QQuickItem* Main(const QString& path) const { return FormNode("MainForm", path); }
    QString Home(const QString& path) const { return TextOf(Main("Content/MainHomeTab/" + path)); }
    // Away to the settings and back: the refresh gesture of the main form.
    void ShowHomeAgain()
    {
        // The detour is needed: pressing the home button while the home tab is shown does nothing,
        // and only coming back to it fetches.
        Click(Main("Bottom/Setting"));
        Click(Main("Bottom/1"));
    }

    // A test that installs another network has to store the result here, or it would go on reading
    // the counts of the earlier one.
    FakeAdNetwork* ads = nullptr;
    // Is the account in gameData until a return to the home tab stores a fetched one there. Writes
    // made here after that no longer reach the form.
    std::shared_ptr<AccountInfo> account;
};

// All three cases run on one open form. The first account is in place before the form opens, the
// other two arrive through getInfo on a return to the tab, which makes two calls in the end and
// leaves 100000 as the stored id.
TEST_F(MainFormTest, TheHomeTabShowsTheAccountAsThePlayerReadsIt)
{
    struct Case
    {
        const char* what;
        int id;
        std::vector<StockAttribute> holdings;
        std::vector<int> prefs;
        QString idText, holdingsText, prefsText;
    };
    // Ids are padded to six digits, so 7 becomes 000007 while 1234567 keeps its seven. Each
    // holding ends in a space, preferences are parted by a line break with none after the last,
    // and an empty list of either kind reads 未知.
    const Case cases[] = {
        {"short id, two holdings, two topics",
         7,
         {Holding("甲", 50), Holding("乙", 7)},
         {3, 8},
         "000007",
         "1.甲：50字 2.乙：7字 ",
         "1.诗词\n2.山水"},
        {"long id, a segmented amount", 1234567, {Holding("丙", 120000)}, {8}, "1234567", "1.丙：12万字 ", "1.山水"},
        {"nothing held, nothing preferred", 100000, {}, {}, "100000", "未知", "未知"},
    };
    bool first = true;
    for (const Case& c : cases) {
        AccountInfo info;
        info.set_id(c.id);
        info.set_name("墨客");
        // Both money texts drop zeros they don't need: 12345678 thousandths read 12345.678 and
        // 2000000 read 2000.
        info.set_assets(12345678);
        info.set_balance(2000000);
        for (const StockAttribute& holding : c.holdings)
            *info.add_highestholding() = holding;
        for (int topic : c.prefs)
            info.add_holdingpreference(topic);
        // The first display shows the account the game start stored; later ones what the server says.
        if (first) {
            *account = info;
            ASSERT_NE(OpenMain(), nullptr);
            first = false;
        } else {
            server.SetReply("getInfo", info);
            ShowHomeAgain();
        }
        EXPECT_EQ(Home("Section1/Name"), "墨客") << c.what;
        EXPECT_EQ(Home("Section1/Id"), c.idText) << c.what;
        EXPECT_EQ(Home("Section1/Title/Label"), "新手") << c.what;
        EXPECT_EQ(Home("Section2/Left/Assets/Value"), "12345.678") << c.what;
        EXPECT_EQ(Home("Section2/Left/Balance/Value"), "2000") << c.what;
        EXPECT_EQ(Home("Section4/Holdings"), c.holdingsText) << c.what;
        EXPECT_EQ(Home("Section5/Prefs"), c.prefsText) << c.what;
    }
    EXPECT_EQ(server.CallCount("getInfo"), 2u);
    EXPECT_EQ(gameData.accountInfo->id(), 100000) << "a later display stores the account it fetched";
}

// One form goes through a first display, a repeated press, a return, a failed fetch and a
// reopening. The getInfo counts build on each other (0, 0, 1, 2, 3), so a step put in between
// shifts the later ones.
TEST_F(MainFormTest, OnlyShowingAnotherTabFetchesAndTheBarMarksTheShownTab)
{
    MainForm* form = OpenMain();
    ASSERT_NE(form, nullptr);
    // Gathers all marked buttons instead of stopping at the first, so a bar that marks two at once
    // fails the comparison.
    auto selected = [&] {
        QStringList marked;
        for (const char* button : {"1", "2", "3", "4", "Setting"})
            if (Main(QStringLiteral("Bottom/") + button)->property("selected").toBool())
                marked << button;
        return marked;
    };
    EXPECT_EQ(server.CallCount("getInfo"), 0u) << "the first display uses the account of the game start";
    EXPECT_EQ(selected(), QStringList{"1"});
    for (const char* view : {"MainMarketTab", "MainStockTab", "MainSocialTab", "MainSettingTab"})
        EXPECT_FALSE(Main(QStringLiteral("Content/") + view)->isVisible()) << view;

    Click(Main("Bottom/1"));
    EXPECT_EQ(server.CallCount("getInfo"), 0u) << "pressing the shown tab does nothing";

    Click(Main("Bottom/Setting"));
    EXPECT_EQ(selected(), QStringList{"Setting"});
    EXPECT_TRUE(Main("Content/MainSettingTab")->isVisible());
    EXPECT_FALSE(Main("Content/MainHomeTab")->isVisible());
    Click(Main("Bottom/1"));
    EXPECT_EQ(server.CallCount("getInfo"), 1u);
    EXPECT_EQ(selected(), QStringList{"1"});

    // A failed fetch leaves the stored account and every text as they were.
    const QString assets = Home("Section2/Left/Assets/Value");
    // Keeps the pointer, so the check below compares identity: a failed fetch may not even swap in
    // an equal account.
    const auto stored = gameData.accountInfo;
    server.SetStatus("getInfo", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    ShowHomeAgain();
    // The failed call is counted as well. This shows that the texts stayed the same because the
    // fetch failed, not because none was made.
    EXPECT_EQ(server.CallCount("getInfo"), 2u);
    EXPECT_EQ(Home("Section2/Left/Assets/Value"), assets);
    EXPECT_EQ(gameData.accountInfo, stored);
    EXPECT_TRUE(LogHas("MainHomeTab")) << "the failure is logged with the handler's name";

    // A reused instance opens on the tab it showed last and shows it anew.
    server.ResetScript("getInfo");
    // The form is closed on the settings tab because a new form starts on the home tab; reopening
    // there would not show that the tab is remembered.
    Click(Main("Bottom/Setting"));
    form->Close(true);
    ASSERT_TRUE(WaitFor([&] { return Shown<MainForm>() == nullptr; }));
    MainForm* again = OpenMain();
    // A closed form is kept and handed out again, so its state, such as the current tab, lives on
    // in the same object.
    ASSERT_EQ(again, form);
    EXPECT_EQ(form->Tabs().CurrentTab(), MainForm::Setting);
    EXPECT_TRUE(Main("Content/MainSettingTab")->isVisible());
    Click(Main("Bottom/1"));
    EXPECT_EQ(server.CallCount("getInfo"), 3u) << "a reused instance never takes the first display's shortcut";
}

// One press sends one request for page 0 with 99 entries. A player becomes a row of name, padded
// id (7 reads ID 000007) and assets in thousandths (3000000 reads 资产3000).
TEST_F(MainFormTest, TheRankingButtonOpensEveryPlayerInTheCommonList)
{
    UserPage page;
    AccountBrief* user = page.add_content();
    user->set_id(7);
    user->set_name("词友");
    user->set_assets(3000000);
    server.SetReply("getRanking", page);
    ASSERT_NE(OpenMain(), nullptr);

    Click(Main("Content/MainHomeTab/Section3/Ranking"));
    ASSERT_TRUE(WaitFor([&] { return Shown<CommonListForm>() != nullptr; }));
    CommonListForm* list = Shown<CommonListForm>();
    const auto requests = server.Requests<Pager>("getRanking");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].page(), 0);
    EXPECT_EQ(requests[0].size(), 99);
    EXPECT_EQ(TextOf(FormNode("CommonListForm", "Window/Title")), "文豪榜");
    ASSERT_EQ(list->RowData().rowCount(), 1);
    EXPECT_EQ(list->RowData().Row(0)->Main, "词友");
    EXPECT_EQ(list->RowData().Row(0)->Description, "ID 000007");
    EXPECT_EQ(list->RowData().Row(0)->Right, "资产3000");
}

TEST_F(MainFormTest, TheRewardVideoPaysOnlyWhatTheServerGrants)
{
    struct Case
    {
        const char* what;
        int canWatchAd;
        int verifyCode;
        bool closeEarly;
        QStringList toasts;
        size_t loads, verifies, fetches;
        QString assets;
        int canWatchAfter;
    };
    const Case cases[] = {
        {"granted", 1, 0, false, {AdHelper::RewardGrantedText}, 1, 1, 1, "3000", 0},
        {"refused by the server", 1, 11, false, {AdHelper::RewardFailedText}, 1, 1, 0, "2000", 1},
        {"closed before the reward", 1, 0, true, {}, 1, 0, 0, "2000", 1},
        {"no ad available", 0, 0, false, {AdHelper::NoAdText}, 0, 0, 0, "2000", 0},
    };
    AccountInfo fresh;
    fresh.set_id(42);
    fresh.set_name("不该出现");
    fresh.set_assets(3000000);
    fresh.set_balance(2500000);
    fresh.set_canwatchad(0);
    server.SetReply("getInfo", fresh);
    MainForm* form = OpenMain();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Home("Section2/ShowAd/Status"), "免费领取");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdHelper::Reset();
        ads = FakeAdNetwork::Install();
        server.SetReply("verifyReward", WithCode(c.verifyCode));
        const size_t verifiesBefore = server.CallCount("verifyReward");
        const size_t fetchesBefore = server.CallCount("getInfo");
        account->set_canwatchad(c.canWatchAd);
        const int toastsBefore = int(Toasts().size());
        Main("Content/MainHomeTab/Section2/Left/Assets/Value")->setProperty("text", "2000");

        Click(Main("Content/MainHomeTab/Section2/ShowAd"));
        if (c.loads > 0) {
            ASSERT_TRUE(WaitFor([&] { return !ads->ads.empty() && ads->ads.back()->shows > 0; }));
            if (c.closeEarly) {
                ads->ads.back()->Close();
            } else {
                ads->ads.back()->Complete(false);
                ads->ads.back()->Close();
            }
        }
        Settle();
        EXPECT_EQ(ads->requests.size(), c.loads);
        EXPECT_EQ(server.CallCount("verifyReward") - verifiesBefore, c.verifies);
        EXPECT_EQ(server.CallCount("getInfo") - fetchesBefore, c.fetches);
        EXPECT_EQ(Toasts().mid(toastsBefore), c.toasts);
        EXPECT_EQ(Home("Section2/Left/Assets/Value"), c.assets);
        EXPECT_EQ(account->canwatchad(), c.canWatchAfter);
        EXPECT_EQ(Home("Section1/Name"), "墨客") << "only the two money texts follow a reward";
        EXPECT_EQ(gameData.accountInfo, account);
        if (c.fetches > 0) {
            EXPECT_EQ(Home("Section2/Left/Balance/Value"), "2500");
            EXPECT_EQ(Home("Section2/ShowAd/Status"), "稍后再来");
        }
        if (c.loads > 0) {
            EXPECT_EQ(ads->requests[0].userId, "42");
        }
    }

    // After a reward, the cleared flag alone answers until the tab shows a fresh account.
    AdHelper::Reset();
    ads = FakeAdNetwork::Install();
    account->set_canwatchad(0);
    Click(Main("Content/MainHomeTab/Section2/ShowAd"));
    EXPECT_TRUE(ads->requests.empty());
    fresh.set_canwatchad(1);
    server.SetReply("getInfo", fresh);
    ShowHomeAgain();
    Click(Main("Content/MainHomeTab/Section2/ShowAd"));
    ASSERT_TRUE(WaitFor([&] { return !ads->ads.empty(); }));
    EXPECT_EQ(ads->requests.size(), 1u);
}

TEST_F(MainFormTest, ASecondPressWhileTheVideoLoadsOrPlaysStartsNothing)
{
    server.SetReply("verifyReward", WithCode(0));
    ASSERT_NE(OpenMain(), nullptr);
    QQuickItem* button = Main("Content/MainHomeTab/Section2/ShowAd");
    Click(button);
    Click(button); // still loading
    ASSERT_TRUE(WaitFor([&] { return !ads->ads.empty() && ads->ads.back()->shows > 0; }));
    Click(button); // playing
    QCoreApplication::processEvents();
    EXPECT_EQ(ads->requests.size(), 1u);
    ads->ads.back()->Complete();
    ads->ads.back()->Close();
    Settle();
    EXPECT_EQ(server.CallCount("verifyReward"), 1u);
    EXPECT_EQ(Toasts(), QStringList{AdHelper::RewardGrantedText});
}

// The switches say on while the settings say muted, so the values are inverted throughout. Music
// starts on (onBefore is true); the press turns it off, and the group's mute flag and the stored
// value both become true, which equals onBefore.
TEST_F(MainFormTest, SoundSwitchesApplyAtOnceAndAreKeptForTheNextStart)
{
    fw::SoundComponent sound;
    // Only the mute flags of the groups are read, so the test needs no audio output.
    sound.SetAudioAvailable(false);
    for (const char* group : {"Music", "Sound", "UISound"})
        ASSERT_TRUE(sound.AddSoundGroup(group, 1));
    GameEntry::Sound = &sound;
    // Stored by an earlier run: the switch shows it.
    settings->SetBool(Constant::Setting::UISoundMuted, true);
    ASSERT_NE(OpenMain(), nullptr);
    Click(Main("Bottom/Setting"));

    const struct
    {
        const char* row;
        const char* group;
        const QString& key;
        // False only for UISound, whose muted setting was stored above. The other two have no
        // stored value here and count as on.
        bool onBefore;
    } switches[] = {
        {"Sound/Music", "Music", Constant::Setting::MusicMuted, true},
        {"Sound/Sound", "Sound", Constant::Setting::SoundMuted, true},
        {"Sound/UISound", "UISound", Constant::Setting::UISoundMuted, false},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.row);
        QQuickItem* row = Main(QStringLiteral("Content/MainSettingTab/") + s.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->property("checked").toBool(), s.onBefore);
        Click(row);
        EXPECT_EQ(row->property("checked").toBool(), !s.onBefore);
        EXPECT_EQ(sound.GetSoundGroup(s.group)->Mute(), s.onBefore) << "applied live";
        // What the next start reads: the file, not this run's memory.
        fw::SettingComponent nextStart(prefsDir.filePath("preferences.ini"));
        EXPECT_TRUE(nextStart.HasSetting(s.key));
        // The default passed in is the wrong answer, so a value that was not stored cannot pass
        // for a stored one.
        EXPECT_EQ(nextStart.GetBool(s.key, !s.onBefore), s.onBefore);
    }
}

TEST_F(MainFormTest, SigningOutForgetsTheTokenAndEndsTheSession)
{
    settings->SetString(LoginForm::TokenKey, "secret-token");
    settings->Save();
    server.SetReply("getInfo", AccountInfo());
    Await(rpc.AccountClient().getInfo({})); // the channel is up, as after the game start
    ASSERT_TRUE(rpc.IsConnected());
    ASSERT_NE(OpenMain(), nullptr);
    Click(Main("Bottom/Setting"));

    Click(Main("Content/MainSettingTab/Account/SignOut"));
    ASSERT_TRUE(WaitFor([&] { return Shown<DialogForm>() != nullptr; }));
    EXPECT_TRUE(settings->HasSetting(LoginForm::TokenKey)) << "nothing happens before the player confirms";
    Shown<DialogForm>()->OnConfirmButtonClick();

    EXPECT_FALSE(settings->HasSetting(LoginForm::TokenKey));
    EXPECT_FALSE(fw::SettingComponent(prefsDir.filePath("preferences.ini")).HasSetting(LoginForm::TokenKey));
    EXPECT_FALSE(rpc.IsConnected());
    EXPECT_TRUE(WaitFor([&] { return !rpc.IsWatching(); }));
}

// The second case closes the form and opens it again, so the key has to be looked up at each
// opening and not just when the form is first made.
TEST_F(MainFormTest, TheTutorialStartsOnlyWithoutItsKeyAndAgainFromTheSettings)
{
    struct Case
    {
        const char* what;
        bool keyStored;
        bool activeAfterOpen;
    };
    const Case cases[] = {
        {"finished before", true, false},
        {"never finished", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (MainForm* open = Shown<MainForm>()) {
            open->Close(true);
            ASSERT_TRUE(WaitFor([&] { return Shown<MainForm>() == nullptr; }));
        }
        // Starts from a hidden layer, so that a visible one afterwards can only come from this
        // opening.
        guideLayer->setVisible(false);
        if (c.keyStored)
            settings->SetInt(MainForm::GuideKey, 1);
        else
            settings->RemoveSetting(MainForm::GuideKey);
        ASSERT_NE(OpenMain(), nullptr);
        EXPECT_EQ(guideLayer->isVisible(), c.activeAfterOpen);
    }

    // Restarting from the settings runs it again, though the key stays.
    guideLayer->setVisible(false);
    settings->SetInt(MainForm::GuideKey, 1);
    Click(Main("Bottom/Setting"));
    Click(Main("Content/MainSettingTab/Help/Tutorial"));
    EXPECT_TRUE(guideLayer->isVisible());
}

TEST_F(MainFormTest, TheSettingsShowTheLastAnnouncementAndTheVersion)
{
    // An unusual version shows that the label takes its number from the application and has none
    // of its own.
    QCoreApplication::setApplicationVersion("9.8.7");
    ASSERT_NE(OpenMain(), nullptr);
    Click(Main("Bottom/Setting"));
    EXPECT_EQ(TextOf(Main("Content/MainSettingTab/Version")), "字市 · 版本 9.8.7");

    // The empty case must come first: it expects the fallback text, which shows only while no
    // announcement is stored.
    for (const QString& stored : {QString(), QStringLiteral("停服维护：今晚十点")}) {
        if (!stored.isEmpty())
            settings->SetString(LoginForm::AnnouncementContentKey, stored);
        Click(Main("Content/MainSettingTab/Help/Announcement"));
        ASSERT_TRUE(WaitFor([&] { return Shown<AnnouncementForm>() != nullptr; }));
        EXPECT_EQ(Shown<AnnouncementForm>()->Message(), stored.isEmpty() ? LoginForm::NoAnnouncementText : stored);
        Shown<AnnouncementForm>()->Close(true);
        // Waits until the form is gone, or the next pass would find the old form still shown and
        // read its message.
        ASSERT_TRUE(WaitFor([&] { return Shown<AnnouncementForm>() == nullptr; }));
    }
}

} // namespace
