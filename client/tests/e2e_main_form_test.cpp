#include "support/LiveGame.h"

#include <gtest/gtest.h>

// A new player against the demo world lands on the main form, and the bottom bar switches its views.
namespace {

TEST(MainFormEndToEnd, ANewPlayerLandsOnTheMainFormAndTheBarSwitchesViews)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(true, &error)) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    ASSERT_TRUE(game.SignIn("13900000001", &error)) << error.toStdString();
    const QString main = LiveGame::Forms + "MainForm(Clone)/";
    ASSERT_TRUE(game.WaitShown(main + "Content/MainHomeTab"));
    game.Screenshot("main-home");
    for (const char* tab : {"2", "3", "4", "Setting"}) {
        ASSERT_TRUE(game.Click(main + "Bottom/" + tab));
        const QString view = QString::fromLatin1(tab) == "2"       ? "MainMarketTab"
                             : QString::fromLatin1(tab) == "3"     ? "MainStockTab"
                             : QString::fromLatin1(tab) == "4"     ? "MainSocialTab"
                                                                   : "MainSettingTab";
        EXPECT_TRUE(game.WaitShown(main + "Content/" + view, 3000)) << tab;
        EXPECT_FALSE(game.Shown(main + "Content/MainHomeTab")) << tab;
    }
}

} // namespace
