#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "ResultCode.h"
#include "market_ext.grpc.pb.h"
#include "rpc/MarketService.h"
#include "support/GameWorld.h"
#include "support/RpcWorld.h"

// Cancelling orders, a holding's cost, daily candles and day-end assets: what the server offers beyond
// the game's protocol.
namespace {

// Members are initialised in the order they are declared. The word comes last because Holders uses
// both the world and the seller; moving it up would read them before they exist.
struct Market
{
    GameWorld w;
    int32_t owner = w.Player(0), seller = w.Player(1), buyer = w.Player(2);
    // The seller holds 5,000 shares bought by subscription at 0.1 文气: a cost of 500 文气.
    int32_t word = w.ListedWord(owner, "成本", Holders());

    // The seller and players 3 to 11, ten holders in all. The buyer is left out and so starts
    // without shares.
    std::vector<int32_t> Holders()
    {
        std::vector<int32_t> h{seller};
        for (int i = 3; i < 12; ++i)
            h.push_back(w.Player(i));
        return h;
    }

    // Returns an empty Position if the player holds none of the word, so tests can read amount and
    // cost without a separate check.
    Game::Position PositionOf(int32_t who)
    {
        for (const Game::Position& p : w.game->Positions(who))
            if (p.stockId == word)
                return p;
        return {};
    }
    // Takes the first item as the newest order, so call it right after placing one. Returns 0 if
    // there are no orders.
    int64_t LastOrderId(int32_t who)
    {
        auto page = w.game->ListOrder(who, {});
        return page.items.empty() ? 0 : page.items[0].id;
    }
    // In these tests 1 is partly filled, 3 cancelled and 4 expired; -1 means the order was not in
    // the list.
    int32_t OrderStatus(int32_t who, int64_t id)
    {
        for (const auto& o : w.game->ListOrder(who, {}).items)
            if (o.id == id)
                return o.status;
        return -1;
    }
};

// Cancels orders in different states and checks that money and shares return exactly once, and
// just to the order's owner.
TEST(Cancel, EachStatusAndAnotherPlayersOrder)
{
    Market m;
    const int64_t balance = m.w.Info(m.buyer).balance;

    // An open buy: the held money comes back at once.
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 95, 1000), 0);
    const int64_t open = m.LastOrderId(m.buyer);
    EXPECT_LT(m.w.Info(m.buyer).balance, balance);
    EXPECT_EQ(m.w.game->CancelOrder(m.seller, open), ResultCode::TargetNotFound) << "not the seller's order";
    EXPECT_EQ(m.w.game->CancelOrder(m.buyer, open), 0);
    EXPECT_EQ(m.w.Info(m.buyer).balance, balance);
    EXPECT_EQ(m.OrderStatus(m.buyer, open), 3);
    EXPECT_EQ(m.w.game->CancelOrder(m.buyer, open), ResultCode::TargetNotFound) << "twice";

    // A partly filled sell: the unsold shares come back, the sold ones stay sold.
    ASSERT_EQ(m.w.Order(m.seller, m.word, 0, 100, 1000), 0);
    const int64_t sell = m.LastOrderId(m.seller);
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 100, 400), 0);
    const int64_t filled = m.LastOrderId(m.buyer);
    EXPECT_EQ(m.OrderStatus(m.seller, sell), 1);
    EXPECT_EQ(m.w.game->CancelOrder(m.seller, sell), 0);
    // Of 1000 shares offered, 400 were sold. Cancelling frees the other 600, leaving 4,600 of the
    // original 5,000.
    EXPECT_EQ(m.w.game->FreeShares(m.seller, m.word), 5'000 - 400);
    EXPECT_EQ(m.OrderStatus(m.seller, sell), 3);

    // Filled, expired or unknown: a code, and nothing changes.
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 96, 10), 0);
    const int64_t expiring = m.LastOrderId(m.buyer);
    // The day change ends the unfilled buy by itself, which gives the loop below an expired order
    // to try.
    m.w.NextDay();
    EXPECT_EQ(m.OrderStatus(m.buyer, expiring), 4);
    const auto before = m.w.game->MoneyTotals();
    // The explicit int64_t gives the list a single element type. The ids are a filled order, an
    // expired one, an unknown one and a negative one.
    for (int64_t id : {filled, expiring, int64_t{987'654}, int64_t{-1}})
        EXPECT_EQ(m.w.game->CancelOrder(m.buyer, id), ResultCode::TargetNotFound) << id;
    const auto after = m.w.game->MoneyTotals();
    EXPECT_EQ(after.balances, before.balances);
    EXPECT_EQ(after.lockedInOrders, before.lockedInOrders);
    EXPECT_EQ(m.w.game->Audit(), "");

    // Survives a restart as cancelled.
    m.w.Open();
    EXPECT_EQ(m.OrderStatus(m.buyer, open), 3);
    EXPECT_EQ(m.w.game->Audit(), "");
}

TEST(Positions, AverageCostThroughBuysPartialSellsAndABuyAfterASell)
{
    Market m;
    EXPECT_EQ(m.PositionOf(m.seller).cost, 500'000) << "the subscription money";
    // Each step: who sells, who buys, price, amount; then the buyer's shares and cost. The fee is
    // 0.1 % of the money, half to even, on top for the buyer; a sale takes its share of the cost at
    // the average, rounded down.
    struct Step
    {
        bool buyerSells;
        int64_t price, amount, shares, cost;
    } steps[] = {
        {false, 100, 1000, 1000, 100'000 + 100},           // 100.1 a share
        {false, 110, 1000, 2000, 100'100 + 110'000 + 110}, // 105.105 a share
        {true, 105, 500, 1500, 210'210 - 52'552},          // a quarter of the cost goes
        {false, 105, 500, 2000, 157'658 + 52'500 + 52},    // fee 52.5 rounds to 52
        {true, 100, 2000, 0, 0},                           // all sold: nothing left
    };
    for (const Step& s : steps) {
        const int32_t from = s.buyerSells ? m.buyer : m.seller;
        const int32_t to = s.buyerSells ? m.seller : m.buyer;
        ASSERT_EQ(m.w.Order(from, m.word, 0, s.price, s.amount), 0);
        ASSERT_EQ(m.w.Order(to, m.word, 1, s.price, s.amount), 0);
        const Game::Position p = m.PositionOf(m.buyer);
        EXPECT_EQ(p.amount, s.shares) << s.price << " x " << s.amount;
        EXPECT_EQ(p.cost, s.cost) << s.price << " x " << s.amount;
        EXPECT_EQ(m.w.game->Audit(), "");
    }

    // The reply: average cost, value and profit as a player reads them.
    ASSERT_EQ(m.w.Order(m.seller, m.word, 0, 100, 1000), 0);
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 100, 1000), 0);
    zishi::ext::v1::Positions reply;
    MarketService::FillPositions(m.w.game->Positions(m.buyer), &reply);
    ASSERT_EQ(reply.positions_size(), 1);
    const auto& p = reply.positions(0);
    EXPECT_EQ(p.cost(), 100'100);
    EXPECT_EQ(p.average_cost(), 100);
    EXPECT_EQ(p.market_value(), 100'000);
    EXPECT_EQ(p.profit(), -100);
    EXPECT_NEAR(p.profit_percent(), -0.0999, 0.0001);
    EXPECT_EQ(reply.total_profit(), -100);

    // Shares offered in an open sell order are held but not free to offer again.
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 0, 109, 300), 0);
    reply.Clear();
    MarketService::FillPositions(m.w.game->Positions(m.buyer), &reply);
    EXPECT_EQ(reply.positions(0).amount(), 1000);
    EXPECT_EQ(reply.positions(0).free_amount(), 700);

    // The cost is kept on disk.
    m.w.Open();
    EXPECT_EQ(m.PositionOf(m.buyer).cost, 100'100);
}

TEST(Candles, OneADayFromTheTradesAndTheCurrentDaySoFar)
{
    Market m;
    for (auto [price, amount] : {std::pair{100, 10}, {105, 20}, {98, 30}, {102, 40}}) {
        ASSERT_EQ(m.w.Order(m.seller, m.word, 0, price, amount), 0);
        ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, price, amount), 0);
    }
    auto today = m.w.game->Candles(m.word, 1);
    ASSERT_TRUE(today && today->size() == 1);
    const Model::Candle first = today->front();
    EXPECT_EQ(std::tuple(first.open, first.high, first.low, first.close, first.volume),
              std::tuple(100, 105, 98, 102, 100));

    m.w.NextDay();
    m.w.NextDay(); // a day without trades has no candle
    ASSERT_EQ(m.w.Order(m.seller, m.word, 0, 103, 5), 0);
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 103, 5), 0);
    auto candles = m.w.game->Candles(m.word, 30);
    ASSERT_TRUE(candles && candles->size() == 2);
    EXPECT_EQ(candles->at(0).day, first.day);
    EXPECT_EQ(candles->at(1).day, first.day + 2);
    EXPECT_EQ(std::tuple(candles->at(1).open, candles->at(1).close, candles->at(1).volume), std::tuple(103, 103, 5));
    EXPECT_EQ(m.w.game->Candles(m.word, 1)->size(), 1u) << "only the current day";
    zishi::ext::v1::Candles reply;
    MarketService::FillCandles(*candles, m.w.game->Clock(), &reply);
    ASSERT_EQ(reply.candles_size(), 2);
    const int64_t length = m.w.game->Clock().DayLengthMs();
    EXPECT_EQ(reply.candles(1).time_ms() - reply.candles(0).time_ms(), 2 * length) << "each dated by its day";
    EXPECT_LE(reply.candles(1).time_ms(), m.w.now.load());
    EXPECT_GT(reply.candles(1).time_ms() + length, m.w.now.load());

    m.w.Open();
    EXPECT_EQ(m.w.game->Candles(m.word, 30)->size(), 2u) << "kept on disk";
    EXPECT_FALSE(m.w.game->Candles(99'999, 30)) << "no such word";
}

TEST(OrderDetails, TheTimesAndFillsOfTheOrdersEachListShows)
{
    Market m;
    ASSERT_EQ(m.w.Order(m.seller, m.word, 0, 100, 1000), 0);
    const int64_t placed = m.w.now.load();
    m.w.Advance(std::chrono::seconds(90));
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 100, 400), 0);
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 90, 10), 0);

    // A word's list: the same orders in the same order, each with when it came and what filled.
    const auto listed = m.w.game->ListStockOrder(m.word, {});
    const auto word = m.w.game->OrderDetails(m.buyer, m.word, 99);
    ASSERT_TRUE(listed && word);
    ASSERT_EQ(word->size(), listed->items.size());
    for (size_t i = 0; i < word->size(); ++i)
        EXPECT_EQ(word->at(i).id, listed->items[i].id) << i;
    ASSERT_EQ(word->size(), 3u);
    EXPECT_EQ(std::tuple(word->at(0).timeMs, word->at(0).filled), std::tuple(placed + 90'000, int64_t{0}));
    EXPECT_EQ(std::tuple(word->at(1).timeMs, word->at(1).filled), std::tuple(placed + 90'000, int64_t{400}));
    EXPECT_EQ(std::tuple(word->at(2).timeMs, word->at(2).filled), std::tuple(placed, int64_t{400}))
        << "the sell, partly filled";

    // The player's own list, and no more than asked for.
    const auto own = m.w.game->OrderDetails(m.seller, 0, 99);
    ASSERT_TRUE(own && own->size() == 1);
    EXPECT_EQ(own->front().id, m.LastOrderId(m.seller));
    EXPECT_EQ(m.w.game->OrderDetails(m.buyer, m.word, 1)->size(), 1u);
    EXPECT_EQ(m.w.game->OrderDetails(m.buyer, m.word, 0)->size(), 1u) << "at least one";
    EXPECT_FALSE(m.w.game->OrderDetails(m.buyer, 99'999, 99)) << "no such word";
    EXPECT_TRUE(m.w.game->OrderDetails(99'999, 0, 99)->empty()) << "no such player";

    m.w.Open();
    EXPECT_EQ(m.w.game->OrderDetails(m.seller, 0, 99)->front().timeMs, placed) << "kept on disk";
}

TEST(AssetHistory, TheDayEndSnapshotOfActiveAccountsThenNow)
{
    Market m;
    const int32_t idle = m.w.Player(20); // signing in is the day's only activity
    ASSERT_EQ(m.w.Order(m.seller, m.word, 0, 100, 1000), 0);
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 100, 1000), 0);
    // Read before the day changes, because this is the value the snapshot has to record.
    const int64_t atDayEnd = m.w.Info(m.buyer).assets;
    const int64_t day = m.w.game->Today();
    m.w.NextDay();

    // Oldest first: the stored day-end snapshot, then a point computed for the present.
    auto history = m.w.game->AssetHistory(m.buyer, 30);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].day, day);
    EXPECT_EQ(history[0].assets, atDayEnd);
    EXPECT_EQ(history[1].day, day + 1) << "now";
    EXPECT_EQ(history[1].assets, m.w.Info(m.buyer).assets);

    // A day without activity adds no snapshot.
    EXPECT_EQ(m.w.game->AssetHistory(idle, 30).size(), 2u);
    // Still two points: the snapshot from the day of signing in, and now.
    m.w.NextDay();
    EXPECT_EQ(m.w.game->AssetHistory(idle, 30).size(), 2u);

    m.w.Open();
    EXPECT_EQ(m.w.game->AssetHistory(m.buyer, 30).front().assets, atDayEnd) << "kept on disk";
}

TEST(Inbox, APageIsTheMessagesOneAtATimeWouldGiveInOrder)
{
    GameWorld w;
    const int32_t giver = w.Player(1), receiver = w.Player(2), nobody = w.Player(3);
    constexpr int Gifts = 12;
    for (int i = 1; i <= Gifts; ++i)
        ASSERT_EQ(w.game->GiveMoney(giver, receiver, 100'000 + i * 1'000), 0);

    struct Case
    {
        int32_t offset, limit;
        int32_t first, count; // which of the one-at-a-time pages the page holds
    };
    const Case cases[] = {
        {0, 5, 0, 5}, {5, 5, 5, 5},  {10, 5, 10, 2},          {12, 5, 12, 0},        {-3, 4, 0, 4},
        {0, 0, 0, 1}, {0, -7, 0, 1}, {3, 1000, 3, Gifts - 3}, {INT32_MAX, 50, 0, 0},
    };
    for (int open = 0; open < 2; ++open) {
        for (const Case& c : cases) {
            const auto page = w.game->Inbox(receiver, c.offset, c.limit);
            EXPECT_EQ(page.total, Gifts) << c.offset << "/" << c.limit;
            ASSERT_EQ(page.messages.size(), static_cast<size_t>(c.count)) << c.offset << "/" << c.limit;
            for (int i = 0; i < c.count; ++i) {
                const auto one = w.game->GetMessages(receiver, c.first + i).message;
                ASSERT_TRUE(one);
                EXPECT_EQ(page.messages[i].id, one->id) << c.offset << "/" << c.limit << " #" << i;
                EXPECT_EQ(page.messages[i].content, one->content);
                EXPECT_EQ(page.messages[i].timeMs, one->timeMs);
            }
        }
        EXPECT_EQ(w.game->Inbox(nobody, 0, 50).total, 0);
        EXPECT_TRUE(w.game->Inbox(giver, 0, 50).messages.empty()) << "the giver gets none";
        w.Open();
    }
    // More than a page holds is cut at the page.
    for (int i = 0; i < Game::MaxInboxPage; ++i)
        ASSERT_EQ(w.game->GiveMoney(w.Player(10 + i % 10), receiver, 100'000), 0);
    const auto full = w.game->Inbox(receiver, 0, 1000);
    EXPECT_EQ(full.messages.size(), static_cast<size_t>(Game::MaxInboxPage));
    EXPECT_EQ(full.total, Gifts + Game::MaxInboxPage);
}

TEST(Migration, ADatabaseOfTheFirstSchemaKeepsItsDataAndGetsCosts)
{
    Market m;
    // Leaves 400 of the sell open and a buy resting at 95, so the migration also has to carry open
    // orders and the money held for them.
    ASSERT_EQ(m.w.Order(m.seller, m.word, 0, 100, 1000), 0);
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 100, 600), 0);
    ASSERT_EQ(m.w.Order(m.buyer, m.word, 1, 95, 50), 0);
    const auto totals = m.w.game->MoneyTotals();
    const int64_t balance = m.w.Info(m.buyer).balance;
    // Closes the game's use of the database before it is altered by hand. The block below ends the
    // second connection before Open runs.
    m.w.game.reset();
    {
        // Back to what the first schema wrote.
        SQLite::Database db(m.w.Dir() + "/zishi.db", SQLite::OPEN_READWRITE);
        // Removes what later schemas added and sets the version back, so that Open has to bring
        // the file up to date again.
        db.exec("ALTER TABLE holdings DROP COLUMN cost; DROP TABLE candles; DROP TABLE asset_days; "
                "PRAGMA user_version = 1");
    }
    m.w.Open();
    EXPECT_EQ(m.w.game->Audit(), "");
    const auto after = m.w.game->MoneyTotals();
    EXPECT_EQ(after.balances, totals.balances);
    EXPECT_EQ(after.lockedInOrders, totals.lockedInOrders);
    EXPECT_EQ(m.w.Info(m.buyer).balance, balance);
    EXPECT_EQ(m.w.game->FreeShares(m.buyer, m.word), 600);
    EXPECT_EQ(m.w.game->OpenOrders(), 2u) << "the rest of the sell and the buy at 95";
    // 60,000 exactly. The fee of 60 paid in the trade was part of the dropped column and cannot be
    // recovered.
    EXPECT_EQ(m.PositionOf(m.buyer).cost, 600 * 100) << "a holding from before costs its market value";
}

TEST(MarketService, EveryMethodNeedsASignedInConnection)
{
    RpcWorld w("127.0.0.143");
    ASSERT_GT(w.port, 0);
    auto c = w.Connect();
    auto market = zishi::ext::v1::Market::NewStub(c.channel);
    grpc::ClientContext a, b, d, e, h, i, k, u;
    zishi::ext::v1::Result result;
    zishi::ext::v1::Positions positions;
    zishi::ext::v1::Candles candles;
    zishi::ext::v1::AssetHistory history;
    zishi::ext::v1::DayClock clock;
    zishi::ext::v1::OrderDetails details;
    zishi::ext::v1::Inbox inbox;
    zishi::ext::v1::UploadGrant grant;
    EXPECT_EQ(market->cancelOrder(&a, {}, &result).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(market->positions(&b, {}, &positions).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(market->candles(&d, {}, &candles).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(market->assetHistory(&e, {}, &history).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(market->dayClock(&h, {}, &clock).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(market->orderDetails(&i, {}, &details).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(market->inbox(&k, {}, &inbox).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(market->uploadGrant(&u, {}, &grant).error_code(), grpc::StatusCode::UNAUTHENTICATED);

    auto signedIn = w.SignedIn("13900003333");
    auto stub = zishi::ext::v1::Market::NewStub(signedIn.channel);
    grpc::ClientContext f;
    zishi::ext::v1::OrderRef ref;
    ref.set_order_id(1);
    ASSERT_TRUE(stub->cancelOrder(&f, ref, &result).ok());
    EXPECT_EQ(result.code(), ResultCode::TargetNotFound);
    grpc::ClientContext g;
    zishi::ext::v1::HistoryRequest days;
    days.set_days(30);
    ASSERT_TRUE(stub->assetHistory(&g, days, &history).ok());
    EXPECT_EQ(history.points_size(), 1) << "a new player has only now";
    // The day now runs from its start for a day's length, and its number counts such days.
    grpc::ClientContext j;
    ASSERT_TRUE(stub->dayClock(&j, {}, &clock).ok());
    EXPECT_GT(clock.length_ms(), 0);
    EXPECT_LE(clock.start_ms(), clock.now_ms());
    EXPECT_LT(clock.now_ms(), clock.start_ms() + clock.length_ms());
    EXPECT_EQ(clock.start_ms(), w.game->Clock().DayStart(clock.day()));
    grpc::ClientContext l;
    zishi::ext::v1::InboxRequest page;
    page.set_limit(10);
    ASSERT_TRUE(stub->inbox(&l, page, &inbox).ok());
    EXPECT_EQ(inbox.total(), 0);
    EXPECT_EQ(inbox.messages_size(), 0);
}

TEST(UploadGrant, OnlyTheOwnerGetsOneAndOnlyForItsWordsPicture)
{
    RpcWorld w("127.0.0.143");
    const int32_t owner = w.Player(0);
    w.Player(1);
    const int32_t word = w.NewWord(owner, "画像");
    auto ask = [&](const std::string& phone, int32_t stock, int64_t size) {
        auto c = w.SignedIn(phone);
        grpc::ClientContext context;
        zishi::ext::v1::UploadGrantRequest request;
        request.set_stock_id(stock);
        request.set_size(size);
        zishi::ext::v1::UploadGrant grant;
        EXPECT_TRUE(zishi::ext::v1::Market::NewStub(c.channel)->uploadGrant(&context, request, &grant).ok());
        return grant;
    };
    // Player(n) signs in with the phone 1380000(1000 + n).
    const auto granted = ask("13800001000", word, 40'000);
    ASSERT_EQ(granted.code(), 0);
    EXPECT_EQ(granted.key(), "stock/" + std::to_string(word) + ".jpg");
    EXPECT_EQ(granted.max_bytes(), 40'000);
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    EXPECT_NEAR(static_cast<double>(granted.expires_ms() - now), 5 * 60'000.0, 5'000.0);
    // What it grants is what the store reads from the token, and only for that word.
    UploadGrants::Refusal why{};
    auto checked = w.grants.Check(granted.security_token(), granted.key(), &why);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->accessKeyId, granted.access_key_id());
    EXPECT_EQ(checked->accessKeySecret, granted.access_key_secret());
    EXPECT_FALSE(w.grants.Check(granted.security_token(), "stock/" + std::to_string(word + 1) + ".jpg", &why));
    EXPECT_EQ(ask("13800001000", word, 0).max_bytes(), 2 * 1024 * 1024) << "no size: the store's limit";

    const struct
    {
        const char* name;
        std::string phone;
        int32_t stock;
        int64_t size;
        int32_t code;
    } refusals[] = {
        {"another player's word", "13800001001", word, 0, ResultCode::Param},
        {"an unknown word", "13800001000", 9'999, 0, ResultCode::TargetNotFound},
        {"a negative size", "13800001000", word, -1, ResultCode::Param},
    };
    for (const auto& r : refusals) {
        const auto refused = ask(r.phone, r.stock, r.size);
        EXPECT_EQ(refused.code(), r.code) << r.name;
        EXPECT_TRUE(refused.security_token().empty()) << r.name;
    }
}

} // namespace
