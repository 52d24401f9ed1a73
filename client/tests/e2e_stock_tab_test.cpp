#include "support/Await.h"
#include "support/LiveGame.h"

#include "net/RpcComponent.h"

#include <QDateTime>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <gtest/gtest.h>

// A new player against the demo world creates a word from the stock tab, finds it there at once
// (the creator watches it) and sees it pass review into crowd-funding. The player's other device
// then watches, buys and subscribes a few words, so the watched and held lists and the order list
// show what a playing player sees.
namespace {

using namespace com::brindlecove::grpc::service;

const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Tab = Main + "Content/MainStockTab/Section1/Scroll View/Viewport/Content/";
const QString FirstItem = Tab + "Stocks/List/MyStockListItem(Clone)/";
const QString Form = LiveGame::Forms + "SetStockForm(Clone)/";
const QString List = LiveGame::Forms + "CommonListForm(Clone)/";

// The same player signed in on a second channel with the session token the client stored, as a
// second connection of the same phone would be.
class SecondDevice
{
  public:
    bool SignIn(LiveGame& game, QString* error)
    {
        const std::string token = game.StoredToken();
        if (token.empty()) {
            *error = "the client stored no session token";
            return false;
        }
        rpc.ConnectToServer((game.Host() + ":9898").toStdString());
        Token request;
        request.set_token(token);
        if (Await(rpc.AccountClient().auth(request)).code() != 0) {
            *error = "the second channel was not signed in";
            return false;
        }
        return true;
    }

    StockBriefPage Board(int board)
    {
        BoardPager request;
        request.set_board(board);
        request.set_topic(-1);
        request.mutable_pager();
        return Await(rpc.TopicClient().getTopicStock(request));
    }

    RpcComponent rpc;
};

TEST(StockTabEndToEnd, ACreatedWordIsWatchedAtOnceAndGoesFromReviewToCrowdFunding)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(true, &error)) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    const QString phone = "13900000015";
    ASSERT_TRUE(game.SignIn(phone, &error)) << error.toStdString();
    ASSERT_TRUE(game.WaitShown(Main + "Content/MainHomeTab"));

    ASSERT_TRUE(game.Click(Main + "Bottom/3"));
    ASSERT_TRUE(game.WaitShown(Tab + "Stocks/NoStockHint", 5000)) << "a new player watches nothing yet";
    EXPECT_EQ(game.Text(Tab + "1/Label"), "我的关注");

    // Create a word: a name no demo word has, a topic from the drop-down.
    const QString name = "晴川" + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    ASSERT_TRUE(game.Click(Tab + "2"));
    ASSERT_TRUE(game.WaitShown(Form + "Bottom/ConfirmButton", 5000));
    EXPECT_EQ(game.Text(Form + "TopBar/Title"), "创建文字");
    ASSERT_TRUE(game.Type(Form + "Scroll/Fields/Name/Input", name));
    ASSERT_TRUE(game.Type(Form + "Scroll/Fields/Title/Input", "晴川历历汉阳树"));
    ASSERT_TRUE(game.Type(Form + "Scroll/Fields/Description/Input", "芳草萋萋鹦鹉洲。取自崔颢《黄鹤楼》，一个关于远望与乡愁的词。"));
    ASSERT_TRUE(game.Click(Form + "Scroll/Fields/Topic/Dropdown"));
    ASSERT_TRUE(game.WaitShown("Option1", 3000));
    ASSERT_TRUE(game.Click("Option1"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown("Option1"); }, 3000));
    EXPECT_EQ(game.Text(Form + "Scroll/Fields/Name/Counter"), QString("%1/8").arg(name.size()));
    game.Screenshot("set-stock-create");
    ASSERT_TRUE(game.Click(Form + "Bottom/ConfirmButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Form + "Bottom/ConfirmButton"); }, 5000)) << game.Log(40).toStdString();

    // Back on the tab, which fetched again: the word is there, the player's own, under review.
    ASSERT_TRUE(game.WaitShown(FirstItem + "Name", 5000)) << game.Log(40).toStdString();
    EXPECT_EQ(game.Text(FirstItem + "Name"), name);
    EXPECT_EQ(game.Text(FirstItem + "Status"), "审核中");
    EXPECT_TRUE(game.Shown(FirstItem + "Button/OwnerBackground"));

    // The demo reviews in 20 seconds; each showing of the tab asks again.
    const bool funded = LiveGame::Poll(
        [&] {
            game.Click(Main + "Bottom/1");
            game.Click(Main + "Bottom/3");
            QThread::msleep(400);
            return game.Text(FirstItem + "Status") == "募集中";
        },
        60000);
    EXPECT_TRUE(funded) << game.Text(FirstItem + "Status").toStdString();

    SecondDevice device;
    ASSERT_TRUE(device.SignIn(game, &error)) << error.toStdString();
    int createdId = 0;
    const StockBriefPage funding = device.Board(1);
    for (const StockBrief& stock : funding.content())
        if (QString::fromStdString(stock.name()) == name)
            createdId = stock.id();
    EXPECT_NE(createdId, 0) << "the word is on the crowd-funding board";

    // The creator edits the word from its own page: the name stays, the server has the new texts (the
    // protocol shows the description; the title goes with it).
    const QString detail = LiveGame::Forms + "StockDetailForm(Clone)/";
    ASSERT_TRUE(game.Click(FirstItem + "Button"));
    ASSERT_TRUE(game.WaitShown(detail + "Scroll/Content/Header/Manage", 8000)) << game.Log(30).toStdString();
    ASSERT_TRUE(game.Click(detail + "Scroll/Content/Header/Manage"));
    ASSERT_TRUE(game.WaitShown(Form + "Bottom/ConfirmButton", 5000)) << game.Log(30).toStdString();
    EXPECT_EQ(game.Text(Form + "Scroll/Fields/Name/Input"), name);
    ASSERT_TRUE(game.Type(Form + "Scroll/Fields/Title/Input", "孤帆远影碧空尽"));
    ASSERT_TRUE(game.Type(Form + "Scroll/Fields/Description/Input", "唯见长江天际流。"));
    game.Screenshot("set-stock-edit");
    ASSERT_TRUE(game.Click(Form + "Bottom/ConfirmButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Form + "Bottom/ConfirmButton"); }, 5000)) << game.Log(30).toStdString();
    Num created;
    created.set_value(createdId);
    EXPECT_EQ(QString::fromStdString(Await(device.rpc.StockClient().getStock(created)).stock().description()), "唯见长江天际流。");
    // The page fades back in from under the edit form; a see-through control takes no tap.
    ASSERT_TRUE(game.WaitShown(detail + "Top/1", 5000));
    ASSERT_TRUE(game.Click(detail + "Top/1"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(detail + "Top/1"); }, 5000));

    // The player plays on: watches three listed words, buys some and subscribes another word.
    const StockBriefPage listed = device.Board(4);
    ASSERT_GE(listed.content_size(), 3);
    for (int i = 0; i < 3; ++i) {
        Num id;
        id.set_value(listed.content(i).id());
        EXPECT_EQ(Await(device.rpc.AccountClient().doWatch(id)).code(), 0);
    }
    // Words at their day's limit may have no seller; a few more buys make sure some are held.
    for (int i = 0; i < std::min(6, listed.content_size()); ++i) {
        Num id;
        id.set_value(listed.content(i).id());
        const StockDetail detail = Await(device.rpc.StockClient().getStock(id));
        CreateOrderForm order;
        order.set_stockid(detail.stock().id());
        order.set_type(1);
        // At the day's upper limit the order meets every offer there is; it trades at the offers' prices.
        order.set_price(detail.uplimit());
        order.set_amount(50);
        EXPECT_EQ(Await(device.rpc.OrderClient().createOrder(order)).code(), 0);
    }
    const StockBriefPage raising = device.Board(1);
    for (const StockBrief& stock : raising.content()) {
        if (stock.id() == createdId)
            continue;
        CreateClaimForm claim;
        claim.set_stockid(stock.id());
        claim.set_price(100);
        claim.set_amount(500);
        EXPECT_EQ(Await(device.rpc.StockClient().claimStock(claim)).code(), 0);
        break;
    }

    // Buys meet the offers as the market matches them; the held list is asked for once some are.
    EXPECT_TRUE(LiveGame::Poll([&] { return Await(device.rpc.AccountClient().myHolding(Pager())).content_size() > 0; }, 20000));

    game.Click(Main + "Bottom/1");
    game.Click(Main + "Bottom/3");
    ASSERT_TRUE(game.WaitShown(FirstItem + "Name", 5000));
    game.Screenshot("stock-tab-watched");

    ASSERT_TRUE(game.Click(Tab + "1"));
    ASSERT_TRUE(LiveGame::Poll([&] { return game.Text(Tab + "1/Label") == "我的持仓"; }, 3000));
    EXPECT_TRUE(game.WaitShown(FirstItem + "Name", 5000)) << "the bought words are held";
    game.Screenshot("stock-tab-held");

    ASSERT_TRUE(game.Click(Tab + "Activity/Order"));
    ASSERT_TRUE(game.WaitShown(List + "Window/Scroll View/Viewport/List/CommonListItem(Clone)", 5000));
    EXPECT_EQ(game.Text(List + "Window/Title"), "订单列表");
    game.Screenshot("my-orders");
    ASSERT_TRUE(game.Click(List + "Window/CloseButton"));
    // The main form comes back once the list has faded out.
    ASSERT_TRUE(game.WaitShown(Tab + "Activity/Claim", 5000));
    ASSERT_TRUE(game.Click(Tab + "Activity/Claim"));
    ASSERT_TRUE(game.WaitShown(List + "Window/Scroll View/Viewport/List/CommonListItem(Clone)", 5000));
    EXPECT_EQ(game.Text(List + "Window/Title"), "我的申购");
    game.Screenshot("my-claims");
    ASSERT_TRUE(game.Click(List + "Window/CloseButton"));
}

} // namespace
