#include "support/Await.h"
#include "support/LiveGame.h"

#include "data/MoneyUtility.h"
#include "net/RpcComponent.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <gtest/gtest.h>

// Against the real zishi-server, which offers the market extension: a player who holds words sees
// their costs and profits in the held list, the word's position and daily candles on its screen, and
// cancels buys placed under the market: from the word's order list, after which the word's screen
// shows its book without the buy, and from their own order list, each giving the held money back.
namespace {

using namespace com::brindlecove::grpc::service;

const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Home = Main + "Content/MainHomeTab/";
const QString Tab = Main + "Content/MainStockTab/Section1/Scroll View/Viewport/Content/";
const QString FirstItem = Tab + "Stocks/List/MyStockListItem(Clone)/";
const QString Detail = LiveGame::Forms + "StockDetailForm(Clone)/";
const QString Chart = Detail + "Scroll/Content/ChartCard/";
const QString Buy = LiveGame::Forms + "BuyOrderForm(Clone)/Card/";
const QString List = LiveGame::Forms + "CommonListForm(Clone)/Window/";
const QString FirstRow = List + "Scroll View/Viewport/List/CommonListItem(Clone)";
const QString Confirm =
    "Framework/Builtin/UI/UI Form Instances/UI Group - Dialog/DialogForm(Clone)/Card/Mode2/ConfirmButton";

class MarketExtensionEndToEnd : public ::testing::Test
{
  protected:
    void Start(const QStringList& serverOptions = {})
    {
        QString error;
        ASSERT_TRUE(game.StartServer(true, &error, serverOptions)) << error.toStdString();
        ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
        ASSERT_TRUE(game.SignIn("13900000016", &error)) << error.toStdString() << game.Log(30).toStdString();
        ASSERT_TRUE(game.WaitShown(Home + "Section1/Name"));
        // The same player on a second channel, to set the scene and read exact figures.
        ASSERT_FALSE(game.StoredToken().empty());
        Token token;
        token.set_token(game.StoredToken());
        channel = std::make_unique<RpcComponent>();
        rpc().ConnectToServer((game.Host() + ":9898").toStdString());
        ASSERT_EQ(Await(rpc().AccountClient().auth(token)).code(), 0);
    }

    // Buys 50 of each of the first listed words at the day's upper limit, which meets the offers
    // there are; true once something is held.
    bool BuySomeWords()
    {
        BoardPager board;
        board.set_board(4);
        board.set_topic(-1);
        board.mutable_pager();
        const StockBriefPage listed = Await(rpc().TopicClient().getTopicStock(board));
        // A day end takes the books' offers away, and with short days the next ones may be a while
        // coming: buys that found nothing to take are placed again until one fills.
        const bool held = LiveGame::Poll(
            [&] {
                for (int i = 0; i < std::min(6, listed.content_size()); ++i) {
                    Num id;
                    id.set_value(listed.content(i).id());
                    const StockDetail detail = Await(rpc().StockClient().getStock(id));
                    CreateOrderForm order;
                    order.set_stockid(detail.stock().id());
                    order.set_type(1);
                    order.set_price(detail.uplimit());
                    order.set_amount(50);
                    Await(rpc().OrderClient().createOrder(order));
                }
                return LiveGame::Poll(
                    [&] { return Await(rpc().AccountClient().myHolding(Pager())).content_size() > 0; }, 3000);
            },
            45000);
        if (!held)
            return false;
        // What did not fill would give money back when it fills later, under the balances compared.
        const OrderPage orders = Await(rpc().OrderClient().listOrder(Pager()));
        for (const OrderInfo& order : orders.content())
            if (order.status() == 0 || order.status() == 1) {
                zishi::ext::v1::OrderRef ref;
                ref.set_order_id(order.id());
                Await(rpc().MarketClient().cancelOrder(ref));
            }
        return true;
    }

    int64_t Balance() { return Await(rpc().AccountClient().getInfo({})).balance(); }

    // A list still fading in takes no taps, though its rows are shown: tap until `shows` appears.
    bool TapUntilShown(const QString& path, const QString& shows)
    {
        return LiveGame::Poll([&] { return game.Click(path) && game.WaitShown(shows, 1000); }, 10000);
    }

    void ShowTab(int button)
    {
        game.Click(Main + "Bottom/" + QString::number(button == 1 ? 3 : 1));
        game.Click(Main + "Bottom/" + QString::number(button));
    }

    LiveGame game;
    std::unique_ptr<RpcComponent> channel;
    RpcComponent& rpc() { return *channel; }
};

TEST_F(MarketExtensionEndToEnd, CostsCandlesAndACancelledBuyGivesItsMoneyBack)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(BuySomeWords());
    const StockBriefPage held = Await(rpc().AccountClient().myHolding(Pager()));
    ASSERT_GT(held.content_size(), 0);

    // The home tab: the profit of the holdings and the asset line.
    ShowTab(1);
    ASSERT_TRUE(game.WaitShown(Home + "Growth/ProfitRow/Profit/Value", 5000)) << game.Log(40).toStdString();
    EXPECT_FALSE(game.Text(Home + "Growth/ProfitRow/Profit/Value").isEmpty());

    // The held list: each word with its cost, its profit and the profit's percentage.
    ShowTab(3);
    ASSERT_TRUE(game.WaitShown(Tab + "1", 5000));
    ASSERT_TRUE(game.Click(Tab + "1"));
    ASSERT_TRUE(LiveGame::Poll([&] { return game.Text(Tab + "1/Label") == "我的持仓"; }, 3000));
    ASSERT_TRUE(game.WaitShown(FirstItem + "Cost", 5000)) << game.Log(40).toStdString();
    EXPECT_FALSE(game.Text(FirstItem + "Cost").isEmpty());
    EXPECT_TRUE(game.Text(FirstItem + "ProfitPercent").endsWith("%"))
        << game.Text(FirstItem + "ProfitPercent").toStdString();
    EXPECT_TRUE(game.Shown(FirstItem + "Profit"));
    // The player's own shares and what they are worth, not the word's whole market value.
    const QString name = game.Text(FirstItem + "Name");
    const MarketClient::Positions positions = Await(rpc().MarketClient().positions({}));
    const auto position = std::find_if(positions.positions().begin(), positions.positions().end(),
                                       [&](const auto& p) { return QString::fromStdString(p.name()) == name; });
    ASSERT_NE(position, positions.positions().end()) << name.toStdString();
    EXPECT_EQ(game.Text(FirstItem + "Amount"), QString::number(position->amount()) + "字");
    EXPECT_EQ(game.Text(FirstItem + "Value"), MoneyUtility::GetString(position->market_value()));
    EXPECT_EQ(game.Text(FirstItem + "Cost"), MoneyUtility::GetString(position->average_cost()));
    game.Screenshot("positions-held");

    // The word's screen: the position, and the chart switched to daily candles and back.
    // A held word whose lower limit is under its best bid and its best ask, so a buy there waits,
    // with fewer bids than the page shows, so the buy shows among them.
    int word = 0;
    int64_t price = 0;
    for (const StockBrief& stock : held.content()) {
        Num id;
        id.set_value(stock.id());
        const StockDetail detail = Await(rpc().StockClient().getStock(id));
        const int64_t low = detail.downlimit();
        if (low > 0 && detail.pendingbuying_size() < 10 &&
            (detail.pendingbuying_size() == 0 || low < detail.pendingbuying(0).price()) &&
            (detail.pendingselling_size() == 0 || low < detail.pendingselling(0).price())) {
            word = stock.id();
            price = low;
            break;
        }
    }
    ASSERT_NE(word, 0) << "every held word trades at its lower limit or has a full book of bids";
    ASSERT_TRUE(game.Ok({{"cmd", "open"}, {"form", "StockDetailForm"}, {"value", word}}));
    ASSERT_TRUE(game.WaitShown(Detail + "Scroll/Content/Position/Row/Cost/Value", 5000)) << game.Log(40).toStdString();
    EXPECT_FALSE(game.Text(Detail + "Scroll/Content/Position/Row/Amount/Value").isEmpty());
    ASSERT_TRUE(game.Shown(Chart + "Modes/Daily"));
    EXPECT_TRUE(game.Shown(Chart + "Chart"));
    EXPECT_FALSE(game.Shown(Chart + "Candles"));
    // The day's line: the previous close named, and the game day's times under it on whole minutes.
    const QRegularExpression clock("^\\d\\d:\\d\\d$");
    EXPECT_TRUE(game.Text(Chart + "PrevCloseLabel").startsWith("昨收 "))
        << game.Text(Chart + "PrevCloseLabel").toStdString();
    const QStringList times = game.ShownTexts(Chart + "Times/Mark");
    EXPECT_GE(times.size(), 2) << times.join(' ').toStdString();
    for (const QString& time : times)
        EXPECT_TRUE(clock.match(time).hasMatch() && (time.endsWith('0') || time.endsWith('5'))) << time.toStdString();
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Detail + "Scroll"}, {"y", 420}}));
    game.Screenshot("stock-detail-intraday");
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Detail + "Scroll"}, {"y", 0}}));
    ASSERT_TRUE(game.Click(Chart + "Modes/Daily"));
    ASSERT_TRUE(game.WaitShown(Chart + "Candles", 5000)) << game.Log(40).toStdString();
    EXPECT_TRUE(game.Shown(Chart + "Volume"));
    EXPECT_FALSE(game.Shown(Chart + "Chart"));
    EXPECT_FALSE(game.Shown(Chart + "ChartEmpty")) << "the demo world has days of trades";
    EXPECT_TRUE(game.Text(Chart + "Volume/Caption").startsWith("成交量"))
        << game.Text(Chart + "Volume/Caption").toStdString();
    // Dated candles: the demo's short days by the time each began.
    const QStringList days = game.ShownTexts(Chart + "Days/Mark");
    EXPECT_GE(days.size(), 1);
    for (const QString& day : days)
        EXPECT_TRUE(clock.match(day).hasMatch() || day.contains('/')) << day.toStdString();
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Detail + "Scroll"}, {"y", 420}}));
    game.Screenshot("stock-detail-candles");
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Detail + "Scroll"}, {"y", 0}}));
    ASSERT_TRUE(game.Click(Chart + "Modes/Intraday"));
    ASSERT_TRUE(LiveGame::Poll([&] { return game.Shown(Chart + "Chart") && !game.Shown(Chart + "Candles"); }, 3000));

    // Buy under the market: at the day's lower limit, under the best bid, the order waits.
    const int64_t before = Balance();
    const QString homeBalance = game.Text(Home + "Section2/Left/Balance/Value");
    const auto buyUnderTheMarket = [&](int64_t balance) {
        ASSERT_TRUE(game.Click(Detail + "Bottom/1"));
        ASSERT_TRUE(game.WaitShown(Buy + "PriceInput"));
        ASSERT_TRUE(game.Type(Buy + "PriceInput", QString::number(double(price) / 1000.0, 'f', 3)));
        ASSERT_TRUE(game.Type(Buy + "AmountInput", "10"));
        ASSERT_TRUE(game.Click(Buy + "ConfirmButton"));
        ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Buy + "PriceInput"); }, 5000))
            << game.Log(30).toStdString();
        ASSERT_TRUE(LiveGame::Poll([&] { return Balance() < balance; }, 5000)) << "the order holds its money";
    };
    ASSERT_NO_FATAL_FAILURE(buyUnderTheMarket(before));

    // The volume the page's bids show at the order's price; 0 without such a level, -1 when the
    // page shows no such plain count.
    const QString Bids = Detail + "Scroll/Content/Book/Buy/OrderBookRow(Clone)/";
    const auto bidVolume = [&]() -> int64_t {
        const QStringList prices = game.ShownTexts(Bids + "Price");
        const QStringList volumes = game.ShownTexts(Bids + "Volume");
        const qsizetype at = prices.indexOf(MoneyUtility::GetString(price));
        if (at < 0)
            return 0;
        bool plain = false;
        const int64_t volume = volumes.value(at).toLongLong(&plain);
        return plain ? volume : -1;
    };

    // The word's own order list offers to cancel the player's waiting order; cancelled there, the
    // word's page under it shows the book without it, no refresh pressed.
    ASSERT_TRUE(game.Click(Detail + "Top/Refresh"));
    ASSERT_TRUE(LiveGame::Poll([&] { return bidVolume() >= 10; }, 5000))
        << "the buy waits in the book: " << game.ShownTexts(Bids + "Price").join(' ').toStdString();
    const int64_t waiting = bidVolume();
    ASSERT_TRUE(game.Click(Detail + "Bottom/3"));
    ASSERT_TRUE(game.WaitShown(FirstRow + "/Bottom", 5000));
    ASSERT_TRUE(LiveGame::Poll([&] { return game.Text(FirstRow + "/Hint") == "点按撤单"; }, 3000))
        << game.Text(FirstRow + "/Hint").toStdString();
    // Everyone's orders of the word, the player's own marked, each with its side and time.
    EXPECT_TRUE(game.Shown(FirstRow + "/Own"));
    const qsizetype own = game.ShownTexts(FirstRow + "/Own").size();
    EXPECT_GE(own, 1);
    EXPECT_LT(own, game.ShownTexts(FirstRow + "/Side").size()) << "other players' orders are not marked";
    EXPECT_TRUE(game.Shown(FirstRow + "/Side"));
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(game.Text(FirstRow + "/Time")).hasMatch())
        << game.Text(FirstRow + "/Time").toStdString();
    game.Screenshot("stock-order-list");
    ASSERT_TRUE(TapUntilShown(FirstRow, Confirm)) << game.Log(30).toStdString();
    ASSERT_TRUE(game.Click(Confirm));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Confirm); }, 3000));
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text(FirstRow + "/Hint").isEmpty(); }, 5000))
        << game.Text(FirstRow + "/Hint").toStdString();
    ASSERT_TRUE(game.Click(List + "CloseButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(FirstRow); }, 3000));
    ASSERT_TRUE(game.WaitShown(Detail + "Top/1", 3000));
    EXPECT_EQ(bidVolume(), waiting - 10) << game.ShownTexts(Bids + "Price").join(' ').toStdString() << " / "
                                         << game.ShownTexts(Bids + "Volume").join(' ').toStdString();
    ASSERT_TRUE(LiveGame::Poll([&] { return Balance() == before; }, 5000)) << "the held money came back";
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Detail + "Scroll"}, {"end", true}}));
    game.Screenshot("stock-detail-after-cancel");
    ASSERT_TRUE(game.Ok({{"cmd", "scroll"}, {"path", Detail + "Scroll"}, {"y", 0}}));

    // A second waiting buy, for the list of the player's own orders.
    ASSERT_NO_FATAL_FAILURE(buyUnderTheMarket(before));
    ASSERT_TRUE(game.Click(Detail + "Top/1"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Detail + "Top/1"); }, 3000));

    // My orders from the stock tab: the newest is the waiting buy; cancel it there.
    ASSERT_TRUE(game.WaitShown(Tab + "Activity/Order", 5000));
    ASSERT_TRUE(game.Click(Tab + "Activity/Order"));
    ASSERT_TRUE(game.WaitShown(FirstRow + "/Bottom", 5000));
    ASSERT_TRUE(game.Text(FirstRow + "/Hint") == "点按撤单") << game.Text(FirstRow + "/Hint").toStdString();
    ASSERT_TRUE(TapUntilShown(FirstRow, Confirm)) << game.Log(30).toStdString();
    game.Screenshot("order-cancel");
    ASSERT_TRUE(game.Click(Confirm));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(Confirm); }, 3000));
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text("Toast/ToastLine(Clone)/Text").startsWith("已撤单"); }, 5000))
        << game.Log(30).toStdString();
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text(FirstRow + "/Hint").isEmpty(); }, 5000))
        << "the list shows the order cancelled: " << game.Text(FirstRow + "/Hint").toStdString();
    EXPECT_EQ(Balance(), before) << "the held money came back";

    // The home tab shows the balance as it was before the order.
    ASSERT_TRUE(game.Click(List + "CloseButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(FirstRow); }, 3000));
    ASSERT_TRUE(game.WaitShown(Main + "Bottom/1", 3000));
    ShowTab(1);
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text(Home + "Section2/Left/Balance/Value") == homeBalance; }, 5000))
        << game.Text(Home + "Section2/Left/Balance/Value").toStdString() << " against " << homeBalance.toStdString();
}

// Short game days, so the asset line has a few day-end points: the player buys each day at the
// upper limit, which takes the cheapest offers and moves the held word's price, and the day's end
// snapshots the assets.
TEST_F(MarketExtensionEndToEnd, TheAssetLineGainsAPointAtEachDayEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--day-length", "15s"}));
    ASSERT_TRUE(BuySomeWords());
    const int word = Await(rpc().AccountClient().myHolding(Pager())).content(0).id();
    int points = 0;
    const bool enough = LiveGame::Poll(
        [&] {
            Num id;
            id.set_value(word);
            const StockDetail detail = Await(rpc().StockClient().getStock(id));
            CreateOrderForm order;
            order.set_stockid(word);
            order.set_type(1);
            order.set_price(detail.uplimit());
            order.set_amount(200);
            Await(rpc().OrderClient().createOrder(order));
            zishi::ext::v1::HistoryRequest days;
            days.set_days(30);
            points = Await(rpc().MarketClient().assetHistory(days)).points_size();
            QThread::msleep(1500);
            return points >= 5;
        },
        120000);
    ASSERT_TRUE(enough) << points << " points";
    ShowTab(1);
    ASSERT_TRUE(game.WaitShown(Home + "Growth/History", 5000));
    game.Screenshot("asset-history");
}

} // namespace
