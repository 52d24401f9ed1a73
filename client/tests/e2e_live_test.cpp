#include "support/Await.h"
#include "support/LiveGame.h"

#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "net/RpcComponent.h"

#include <QRegularExpression>

#include <QElapsedTimer>

#include <httplib.h>

#include <gtest/gtest.h>

// Two players on a quiet demo world (no bots): the first has a listed word's page open, the second
// buys from its book over the game service, and the first player's page shows the trade without a
// tap, within a second of the order's reply. Then the first player's own buy, placed from another
// device, fills, and the client says so with a toast over the page.
namespace {

using namespace com::brindlecove::grpc::service;

const QString Detail = LiveGame::Forms + "StockDetailForm(Clone)/";
const QString Quote = Detail + "Scroll/Content/Quote/";
// The offers' volumes, as the page lists them.
const QString Asks = Detail + "Scroll/Content/Book/Sell/OrderBookRow(Clone)/Volume";

// Signs a player in over the sign-in API and the game service, as any phone would.
bool SignInOverTheApi(LiveGame& game, const QString& phone, RpcComponent& rpc)
{
    httplib::Client api(game.Host().toStdString(), 9899);
    const auto sent = api.Get("/api/smsRequest?phone=" + phone.toStdString());
    if (!sent || sent->body != "0" || !LiveGame::Poll([&] { return !game.SmsCode(phone).isEmpty(); }, 5000))
        return false;
    const auto token =
        api.Get("/api/login?phone=" + phone.toStdString() + "&code=" + game.SmsCode(phone).toStdString());
    if (!token || token->body == "1")
        return false;
    rpc.ConnectToServer(game.Host().toStdString() + ":9898");
    Token request;
    request.set_token(token->body);
    return Await(rpc.AccountClient().auth(request)).code() == 0;
}

TEST(LiveEndToEnd, AnotherPlayersTradeShowsOnTheOpenWordPageWithinASecond)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(true, &error, {"--bots", "0"})) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    ASSERT_TRUE(game.SignIn("13900005001", &error)) << error.toStdString();
    RpcComponent other;
    ASSERT_TRUE(SignInOverTheApi(game, "13900005002", other));

    // A listed word with shares offered.
    BoardPager board;
    board.set_board(4);
    board.set_topic(-1);
    board.mutable_pager();
    const StockBriefPage listed = Await(other.TopicClient().getTopicStock(board));
    StockDetail word;
    for (const StockBrief& brief : listed.content()) {
        Num id;
        id.set_value(brief.id());
        word = Await(other.StockClient().getStock(id));
        if (!word.pendingselling().empty())
            break;
    }
    ASSERT_FALSE(word.pendingselling().empty()) << "no listed word has offers";

    ASSERT_TRUE(game.Ok({{"cmd", "open"}, {"form", "StockDetailForm"}, {"value", word.stock().id()}}));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.ShownTexts(Asks).isEmpty(); }, 5000));
    // The page is still, so what moves it next is the other player's trade.
    const QStringList before = game.ShownTexts(Asks);
    const QString priceBefore = game.Text(Quote + "Price");
    LiveGame::Poll([] { return false; }, 1000);
    ASSERT_EQ(game.ShownTexts(Asks), before);

    // Part of the lowest offer, which leaves the level with less on it.
    const PendingPrice lowest =
        *std::min_element(word.pendingselling().begin(), word.pendingselling().end(),
                          [](const PendingPrice& a, const PendingPrice& b) { return a.price() < b.price(); });
    CreateOrderForm buy;
    buy.set_stockid(word.stock().id());
    buy.set_type(1);
    buy.set_price(lowest.price());
    buy.set_amount(std::max<int64_t>(1, lowest.amount() / 2));
    ASSERT_EQ(Await(other.OrderClient().createOrder(buy)).code(), 0);
    QElapsedTimer sinceReply;
    sinceReply.start();

    ASSERT_TRUE(LiveGame::Poll([&] { return game.ShownTexts(Asks) != before; }, 3000))
        << "the page did not follow: " << before.join(" | ").toStdString();
    const qint64 ms = sinceReply.elapsed();
    std::printf("the open page showed the trade %lld ms after the order's reply\n", static_cast<long long>(ms));
    EXPECT_LE(ms, 1000);

    // What it shows then is what the server has.
    Num id;
    id.set_value(word.stock().id());
    const StockDetail after = Await(other.StockClient().getStock(id));
    const QString price = MoneyUtility::GetString(after.stock().price());
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text(Quote + "Price") == price; }, 1000))
        << game.Text(Quote + "Price").toStdString() << " for " << price.toStdString() << ", was "
        << priceBefore.toStdString();
    const QStringList asks = game.ShownTexts(Asks);
    const QString rest = NumberUtility::GetString(lowest.amount() - buy.amount());
    EXPECT_TRUE(asks.contains(rest)) << asks.join(" | ").toStdString() << " lacks " << rest.toStdString();
    game.Screenshot("live-word-page");

    // The first player on a second device, with the session token the client stored.
    ASSERT_FALSE(game.StoredToken().empty());
    RpcComponent device;
    device.ConnectToServer(game.Host().toStdString() + ":9898");
    Token token;
    token.set_token(game.StoredToken());
    ASSERT_EQ(Await(device.AccountClient().auth(token)).code(), 0);
    CreateOrderForm own = buy;
    own.set_amount(1);
    ASSERT_EQ(Await(device.OrderClient().createOrder(own)).code(), 0);
    const QString toast = "Toast/ToastLine(Clone)/Text";
    const QString name = QString::fromStdString(word.stock().name());
    EXPECT_TRUE(LiveGame::Poll(
        [&] {
            const QString text = game.Text(toast);
            return text.startsWith("买入 " + name + " 1字 @") && text.endsWith("已成交");
        },
        3000))
        << game.Text(toast).toStdString();
    game.Screenshot("live-fill-toast");
}

} // namespace

namespace {

const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Movers = Main + "Content/MainMarketTab/Section2/Scroll View/Viewport/Content/Movers/";
const QString Ranking = LiveGame::Forms + "RankingForm(Clone)/Window/";

// A busy demo world: the market tab's movers and the ranking's periods are the server's own.
TEST(LiveEndToEnd, TheMoversAndTheRankingsAreTheServersOwn)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(true, &error, {"--bots", "24", "--bot-interval", "150ms"})) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    ASSERT_TRUE(game.SignIn("13900005003", &error)) << error.toStdString();
    RpcComponent other;
    ASSERT_TRUE(SignInOverTheApi(game, "13900005004", other));
    // Until the bots have moved a few prices either way.
    ASSERT_TRUE(LiveGame::Poll(
        [&] {
            const auto o = Await(other.MarketClient().overview({}));
            return o.rising() >= 3 && o.falling() >= 3;
        },
        60000));

    // A form fading in takes no tap until it has.
    ASSERT_TRUE(LiveGame::Poll(
        [&] { return game.Click(Main + "Bottom/2") && game.WaitShown(Movers + "Counts/Rising", 500); }, 10000));
    Num listed;
    listed.set_value(4);
    const int64_t words = Await(other.TopicClient().boardStatistic(listed)).count();
    // The counts cover every listed word; the server's figures move on while the bots trade.
    const QRegularExpression count("[^0-9]*([0-9]+)");
    int sum = 0;
    for (const char* part : {"Rising", "Flat", "Falling"})
        sum += count.match(game.Text(Movers + "Counts/" + part)).captured(1).toInt();
    EXPECT_EQ(sum, words);
    game.Screenshot("market-overview");

    // The leading words, in a list of their own that follows their prices.
    const QString list = LiveGame::Forms + "CommonListForm(Clone)/Window/";
    ASSERT_TRUE(game.Click(Movers + "Kinds/Gainers"));
    ASSERT_TRUE(game.WaitShown(list + "Scroll View/Viewport/List/CommonListItem(Clone)/Left"));
    EXPECT_EQ(game.Text(list + "Title"), "涨幅榜");
    const QStringList rising = game.ShownTexts(list + "Scroll View/Viewport/List/CommonListItem(Clone)/Bottom");
    ASSERT_FALSE(rising.isEmpty());
    EXPECT_TRUE(QRegularExpression(" \\+[0-9.]+% ").match(rising[0]).hasMatch()) << rising[0].toStdString();
    game.Screenshot("market-gainers");
    ASSERT_TRUE(game.Click(list + "CloseButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(list + "CloseButton"); }, 3000));

    // The main form comes back from under the list with a fade, and takes no tap until it has.
    ASSERT_TRUE(LiveGame::Poll(
        [&] {
            return game.Click(Main + "Bottom/1") && game.WaitShown(Main + "Content/MainHomeTab/Section3/Ranking", 500);
        },
        5000));
    ASSERT_TRUE(game.Click(Main + "Content/MainHomeTab/Section3/Ranking"));
    ASSERT_TRUE(game.WaitShown(Ranking + "Me/Bottom"));
    for (const char* period : {"Week", "All", "Day"}) {
        SCOPED_TRACE(period);
        ASSERT_TRUE(game.Click(Ranking + "Periods/" + period));
        // Rows of the period's best, and the player's own place as the period's count has it.
        EXPECT_TRUE(LiveGame::Poll(
            [&] {
                return game.ShownTexts(Ranking + "Scroll View/Viewport/List/CommonListItem(Clone)/Left").size() > 3;
            },
            5000));
        EXPECT_TRUE(QRegularExpression("^我的排名 (第[0-9,]+名 · 共[0-9,]+人|未上榜)$")
                        .match(game.Text(Ranking + "Me/Bottom"))
                        .hasMatch())
            << game.Text(Ranking + "Me/Bottom").toStdString();
    }
    game.Screenshot("ranking-day");
}

} // namespace
