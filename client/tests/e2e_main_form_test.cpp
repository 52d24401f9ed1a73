#include "support/LiveGame.h"

#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

// A new player against the demo world: the main form and its bar, the home tab with the starting
// 2000 文气, the ranking, a rewarded video that pays 1000, the settings, and signing out for good.
namespace {

// Main, Home and Assets are built from one another, so their order here matters. Main and Home end
// in a slash so that child names can be appended directly.
const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Home = Main + "Content/MainHomeTab/";
const QString Assets = Home + "Section2/Left/Assets/Value";

TEST(MainFormEndToEnd, ANewPlayerLandsOnTheMainFormAndTheBarSwitchesViews)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(true, &error)) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    ASSERT_TRUE(game.SignIn("13900000001", &error)) << error.toStdString();
    ASSERT_TRUE(game.WaitShown(Main + "Content/MainHomeTab"));
    // Button "1" is left out because the home tab is already showing after sign-in.
    for (const char* tab : {"2", "3", "4", "Setting"}) {
        ASSERT_TRUE(game.Click(Main + "Bottom/" + tab));
        // The last branch is a fallback: a button added to the list without its own case would be
        // expected to open MainSettingTab.
        const QString view = QString::fromLatin1(tab) == "2"   ? "MainMarketTab"
                             : QString::fromLatin1(tab) == "3" ? "MainStockTab"
                             : QString::fromLatin1(tab) == "4" ? "MainSocialTab"
                                                               : "MainSettingTab";
        EXPECT_TRUE(game.WaitShown(Main + "Content/" + view, 3000)) << tab;
        // Read once, without polling, so the home tab must already be hidden when the new view
        // counts as shown.
        EXPECT_FALSE(game.Shown(Main + "Content/MainHomeTab")) << tab;
    }
}

TEST(MainFormEndToEnd, HomeRankingRewardVideoSettingsAndSigningOut)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(true, &error)) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    ASSERT_TRUE(game.SignIn("13900000002", &error)) << error.toStdString();
    ASSERT_TRUE(game.WaitShown(Home + "Section2/Left"));
    EXPECT_EQ(game.Text(Assets), "2000");
    EXPECT_EQ(game.Text(Home + "Section2/Left/Balance/Value"), "2000");
    EXPECT_EQ(game.Text(Home + "Section1/Title/Label"), "新手");
    QThread::msleep(2500); // past the sign-in's toast
    game.Screenshot("home-tab");

    // The tab scrolls by its own name, down to the preferred topics and back.
    const QJsonObject down = game.Call({{"cmd", "scroll"}, {"path", Main + "Content/MainHomeTab"}, {"end", true}});
    ASSERT_TRUE(down.value("ok").toBool()) << down.value("error").toString().toStdString();
    EXPECT_GT(down.value("y").toDouble(), 0.0) << "the home tab outgrows the screen";
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Main + "Content/MainHomeTab"}, {"y", 0}}));

    // The ranking by period, as a server with the market extension offers it.
    const QString list = LiveGame::Forms + "RankingForm(Clone)/Window/";
    ASSERT_TRUE(game.Click(Home + "Section3/Ranking"));
    ASSERT_TRUE(game.WaitShown(list + "Scroll View/Viewport/List/CommonListItem(Clone)"));
    EXPECT_EQ(game.Text(list + "Title"), "文豪榜");
    game.Screenshot("ranking-list");
    ASSERT_TRUE(game.Click(list + "CloseButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(list + "Title"); }, 5000));

    const QString video = "Overlay/RewardVideoOverlay/";
    // The main form fades back in once the list is gone.
    ASSERT_TRUE(game.WaitShown(Home + "Section2/ShowAd", 5000));
    const QJsonObject press = game.Call({{"cmd", "click"}, {"path", Home + "Section2/ShowAd"}});
    ASSERT_TRUE(press.value("ok").toBool()) << press.value("error").toString().toStdString();
    ASSERT_TRUE(game.WaitShown(video + "btnAdClose", 5000)) << game.Log(40).toStdString();
    game.Screenshot("ad-playing");
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text(Assets) == "3000"; }, 15000)) << game.Log(40).toStdString();
    ASSERT_TRUE(game.Click(video + "btnAdClose"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(video + "btnAdClose"); }, 5000));

    const QString settings = Main + "Content/MainSettingTab/";
    ASSERT_TRUE(game.Click(Main + "Bottom/Setting"));
    ASSERT_TRUE(game.WaitShown(settings + "Version"));
    EXPECT_TRUE(game.Text(settings + "Version").contains("0.1.0"));
    ASSERT_TRUE(game.Click(settings + "Sound/Music"));
    QThread::msleep(2500); // past the reward's toast
    game.Screenshot("settings-tab");

    const QString dialog =
        "Framework/Builtin/UI/UI Form Instances/UI Group - Dialog/DialogForm(Clone)/Card/Mode2/ConfirmButton";
    ASSERT_TRUE(game.Click(settings + "Account/SignOut"));
    ASSERT_TRUE(game.WaitShown(dialog, 5000));
    game.Screenshot("dialog-sign-out");
    ASSERT_TRUE(game.Click(dialog));
    const QString login = LiveGame::Forms + "LoginForm(Clone)/Buttons/StartButton";
    ASSERT_TRUE(game.WaitShown(login, 10000)) << game.Log(40).toStdString();
    EXPECT_FALSE(game.Shown(Main + "Bottom"));
    EXPECT_EQ(game.Procedure(), "ProcedureMenu");

    // The same device started again has no token: start asks for the phone number.
    const QString device = game.ClientData();
    game.StopClient();
    ASSERT_TRUE(game.StartClient(&error, device)) << error.toStdString();
    ASSERT_TRUE(game.WaitShown(login, 20000));
    const QString announcement = LiveGame::Forms + "AnnouncementForm(Clone)/Card/CloseButton";
    if (LiveGame::Poll([&] { return game.Shown(announcement); }, 1500))
        game.Click(announcement);
    ASSERT_TRUE(game.Click(login));
    EXPECT_TRUE(game.WaitShown(LiveGame::Forms + "PhoneLoginForm(Clone)/Card/ConfirmButton", 5000));
}

} // namespace
