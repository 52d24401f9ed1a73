/*
 * Drives a live server and client through the market screen, finding each control by a path
 * string. The fixture signs in, opens the tab and waits for the first topic box, so the test body
 * starts on a loaded board and can read texts straight away. The body then taps through the boards
 * until it is back on the first, opens three lists with one shared helper, and ends with a search
 * whose result list stays open.
 */
#include "support/LiveGame.h"

#include <gtest/gtest.h>

// A player in the demo world browses the market: every board with its sections, a topic's words,
// all words of a section's topics, the board's words and a search.
namespace {

// Each path is built from an earlier one, so keep this order: objects at namespace scope in one
// file are initialized from top to bottom.
const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Tab = Main + "Content/MainMarketTab/";
const QString Content = Tab + "Section2/Scroll View/Viewport/Content/";
const QString FirstSection = Content + "Topics/TopicSection(Clone)/";
const QString List = LiveGame::Forms + "CommonListForm(Clone)/Window/";
// Has no trailing slash, because the row itself is waited for; children are reached by adding
// "/Left".
const QString FirstRow = List + "Scroll View/Viewport/List/CommonListItem(Clone)";

class MarketEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QString error;
        // A failed ASSERT ends SetUp, and gtest then skips the test body, so the steps below can
        // rely on the ones before them.
        ASSERT_TRUE(game.StartServer(true, &error)) << error.toStdString();
        ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
        ASSERT_TRUE(game.SignIn("13900000013", &error)) << error.toStdString();
        ASSERT_TRUE(game.WaitShown(Main + "Content/MainHomeTab"));
        ASSERT_TRUE(game.Click(Main + "Bottom/2"));
        ASSERT_TRUE(game.WaitShown(FirstSection + "Topics/TopicBox(Clone)")) << game.Log(80).toStdString();
    }

    // Opens a list by `control`, checks that it shows rows, and closes it again.
    void ExpectListWithRows(const QString& control, const QString& title, const char* screenshot = nullptr)
    {
        // The screen below a closed list comes back with a fade; a see-through control takes no tap.
        ASSERT_TRUE(game.WaitShown(control, 3000)) << control.toStdString();
        // A failed ASSERT leaves only this helper; the test goes on with its next list.
        ASSERT_TRUE(game.Click(control)) << control.toStdString();
        ASSERT_TRUE(game.WaitShown(FirstRow, 5000)) << control.toStdString() << "\n" << game.Log(40).toStdString();
        EXPECT_EQ(game.Text(List + "Title"), title);
        EXPECT_FALSE(game.Text(FirstRow + "/Left").isEmpty());
        if (screenshot)
            game.Screenshot(screenshot);
        ASSERT_TRUE(game.Click(List + "CloseButton"));
        // The lists share one form path, so returning earlier could let the next call find the
        // rows of the list that is still closing.
        ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(List + "CloseButton"); }, 3000));
    }

    LiveGame game;
};

TEST_F(MarketEndToEnd, EveryBoardShowsItsTotalsAndSectionsAndEveryListOpens)
{
    EXPECT_EQ(game.Text(Tab + "Section1/Board/Label"), "上市板");
    EXPECT_TRUE(game.Text(Content + "Statistics/Panel/Statics").startsWith("文字 "));
    EXPECT_EQ(game.Text(FirstSection + "Header/Title"), "文学");
    EXPECT_TRUE(game.Shown(FirstSection + "Header/More")) << "文学 has seven topics with figures";
    game.Screenshot("market-tab-listed");

    struct Board
    {
        const char* label;
        const char* screenshot;
    };
    // One button steps through the boards, so the entries must follow its cycle. The third tap
    // returns to 上市板, which already has its screenshot, hence the nullptr.
    for (const Board& board : {Board{"预备板", "market-tab-preparing"}, Board{"众筹板", "market-tab-crowdfunding"},
                               Board{"上市板", nullptr}}) {
        ASSERT_TRUE(game.Click(Tab + "Section1/Board"));
        ASSERT_TRUE(LiveGame::Poll([&] { return game.Text(Tab + "Section1/Board/Label") == board.label; }, 3000))
            << board.label;
        EXPECT_TRUE(game.WaitShown(FirstSection + "Topics/TopicBox(Clone)", 3000))
            << board.label << ": the demo world has words on every board";
        if (board.screenshot)
            game.Screenshot(board.screenshot);
    }

    ExpectListWithRows(FirstSection + "Topics/TopicBox(Clone)/Button", "文字列表", "topic-words");
    ExpectListWithRows(FirstSection + "Header/More", "题材一览", "topic-list");
    ExpectListWithRows(Content + "Statistics/Panel/SeeMore", "文字列表", "board-list");

    // The helper waits only until the list is gone, not until the tab is back.
    ASSERT_TRUE(game.WaitShown(Tab + "Section1/Search/Button", 3000));
    ASSERT_TRUE(game.Type(Tab + "Section1/Search/Input", "春"));
    ASSERT_TRUE(game.Click(Tab + "Section1/Search/Button"));
    ASSERT_TRUE(game.WaitShown(FirstRow, 5000)) << game.Log(40).toStdString();
    EXPECT_EQ(game.Text(List + "Title"), "搜索结果");
    EXPECT_TRUE(game.Text(FirstRow + "/Left").contains("春")) << game.Text(FirstRow + "/Left").toStdString();
    // The client empties the field once the search is sent.
    EXPECT_EQ(game.Text(Tab + "Section1/Search/Input"), "");
    game.Screenshot("search-results");
}

} // namespace
