#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "game/Store.h"
#include "support/TestStore.h"

// The store on its own, as the committer drives it: a transaction of writes, then another
// store on the same database loads what landed. Runs on each backend.
namespace {
class StoreTest : public testing::Test
{
  protected:
    StoreTest()
    {
        char pattern[] = "/tmp/zishi-store-XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    ~StoreTest() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::unique_ptr<Store> Open() { return Store::Open(m_fresh.Location(), m_dir + "/zishi.db"); }
    // What a restart would find.
    Store::Snapshot Reload(std::unique_ptr<Store>& store, int64_t keepOrdersFromDay = INT64_MIN,
                           size_t pricePoints = 1000, int64_t keepHistoryFromDay = INT64_MIN)
    {
        store.reset();
        store = Open();
        return store->Load(keepOrdersFromDay, pricePoints, keepHistoryFromDay);
    }

  private:
    TestStore::Fresh m_fresh;
    std::string m_dir;
};

auto Tie(const Model::Account& a)
{
    return std::tie(a.id, a.phone, a.name, a.balance, a.lastAdMs, a.lastCreateDay, a.createdMs);
}
auto Tie(const Model::Topic& t)
{
    return std::tie(t.id, t.name, t.parentId, t.status);
}
auto Tie(const Model::Stock& s)
{
    return std::tie(s.id, s.name, s.ownerId, s.topicId, s.title, s.description, s.status, s.createdMs, s.phaseMs,
                    s.price, s.prevClose, s.issued, s.subscribed, s.issueSize, s.issueRound, s.issueBase);
}
auto Tie(const Model::Holding& h)
{
    return std::tie(h.accountId, h.stockId, h.free, h.locked, h.cost);
}
auto Tie(const Model::Order& o)
{
    return std::tie(o.id, o.accountId, o.stockId, o.type, o.price, o.amount, o.filled, o.traded, o.locked, o.status,
                    o.day, o.timeMs);
}
auto Tie(const Model::Claim& c)
{
    return std::tie(c.id, c.accountId, c.stockId, c.phase, c.round, c.price, c.amount, c.state, c.timeMs);
}
auto Tie(const Model::Bonus& b)
{
    return std::tie(b.id, b.accountId, b.stockId, b.type, b.value, b.timeMs);
}
auto Tie(const Model::Message& m)
{
    return std::tie(m.id, m.accountId, m.content, m.timeMs);
}
auto Tie(const Model::Candle& c)
{
    return std::tie(c.stockId, c.day, c.open, c.high, c.low, c.close, c.volume);
}
auto Tie(const Model::AssetDay& d)
{
    return std::tie(d.accountId, d.day, d.assets, d.timeMs);
}
auto Tie(const Model::PricePoint& p)
{
    return std::tie(p.bucket, p.timeMs, p.price);
}
} // namespace

// Every column of every table comes back as it went in, at the ends of its range and with text
// that a careless encoding would bend: quotes, backslashes, the characters that delimit arrays
// and rows, a word that looks like NULL, an empty text, line breaks.
TEST_F(StoreTest, EveryColumnOfEveryTableComesBackAsWritten)
{
    const std::string texts[] = {"词友\"一\"", "back\\slash\\",    "{brace},comma", "NULL",
                                 "",           "line\nbreak\ttab", "it's; DROP",    "字市 · 文气"};
    auto store = Open();
    store->Begin();
    std::vector<Model::Account> accounts;
    for (int i = 0; i < 8; ++i)
        accounts.push_back(Model::Account{i + 1, "1380000" + std::to_string(1000 + i), texts[i], INT64_MAX - i,
                                          INT64_MIN + i, INT64_MIN, 1'780'000'000'000 + i});
    for (auto& a : accounts)
        store->SaveAccount(a);
    Model::Topic topic{101, texts[1], 1, 0};
    store->SaveTopic(topic);
    Model::Stock stock{INT32_MAX, texts[0], 1, 101, texts[2], texts[5], 5, 1, 2, 3, 4, 5, 6, 7, INT32_MAX, -8};
    store->SaveStock(stock);
    Model::Holding holding{1, INT32_MAX, 10, 20, INT64_MAX};
    store->SaveHolding(holding);
    Model::Order order{INT64_MAX, 2, INT32_MAX, 1, 105, 10, 3, 315, 735, Model::PartlyFilled, -1, 99};
    store->SaveOrder(order);
    Model::Claim claim{7, 3, INT32_MAX, 5, 2, 100, 1000, Model::ClaimWaiting, 12};
    store->SaveClaim(claim);
    Model::Bonus bonus{9, 1, INT32_MAX, Model::BonusTradeFee, 1, 13};
    store->SaveBonus(bonus);
    Model::PricePoint point{INT64_MIN, 14, 115};
    store->SavePrice(INT32_MAX, point);
    Model::Message message{11, 4, texts[6], 15};
    store->SaveMessage(message);
    Model::Candle candle{INT32_MAX, -3, 1, 9, 0, 5, INT64_MAX};
    store->SaveCandle(candle);
    Model::AssetDay assetDay{5, -3, -1, 16};
    store->SaveAssetDay(assetDay);
    store->SetWatch(6, INT32_MAX, true);
    store->SetFollow(7, 8, true);
    store->SetMeta(texts[7], INT64_MIN);
    store->Commit();

    auto s = Reload(store);
    ASSERT_EQ(s.accounts.size(), accounts.size());
    for (size_t i = 0; i < accounts.size(); ++i)
        EXPECT_EQ(Tie(s.accounts[i]), Tie(accounts[i]));
    ASSERT_EQ(s.topics.size(), 1u);
    EXPECT_EQ(Tie(s.topics[0]), Tie(topic));
    ASSERT_EQ(s.stocks.size(), 1u);
    EXPECT_EQ(Tie(s.stocks[0]), Tie(stock));
    ASSERT_EQ(s.holdings.size(), 1u);
    EXPECT_EQ(Tie(s.holdings[0]), Tie(holding));
    ASSERT_EQ(s.orders.size(), 1u);
    EXPECT_EQ(Tie(s.orders[0]), Tie(order));
    ASSERT_EQ(s.claims.size(), 1u);
    EXPECT_EQ(Tie(s.claims[0]), Tie(claim));
    ASSERT_EQ(s.bonuses.size(), 1u);
    EXPECT_EQ(Tie(s.bonuses[0]), Tie(bonus));
    ASSERT_EQ(s.prices.size(), 1u);
    EXPECT_EQ(s.prices[0].first, INT32_MAX);
    EXPECT_EQ(Tie(s.prices[0].second), Tie(point));
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(Tie(s.messages[0]), Tie(message));
    ASSERT_EQ(s.candles.size(), 1u);
    EXPECT_EQ(Tie(s.candles[0]), Tie(candle));
    ASSERT_EQ(s.assetDays.size(), 1u);
    EXPECT_EQ(Tie(s.assetDays[0]), Tie(assetDay));
    EXPECT_EQ(s.watches, (std::vector<std::pair<int32_t, int32_t>>{{6, INT32_MAX}}));
    EXPECT_EQ(s.follows, (std::vector<std::pair<int32_t, int32_t>>{{7, 8}}));
    EXPECT_EQ(s.meta, (std::map<std::string, int64_t>{{texts[7], INT64_MIN}}));
    EXPECT_EQ(s.maxOrderId, INT64_MAX);
    EXPECT_EQ(s.maxClaimId, 7);
    EXPECT_EQ(s.maxBonusId, 9);
    EXPECT_EQ(s.maxMessageId, 11);
}

// A transaction may write a row many times (the committer merges only the writes it has a key
// for): the last write wins, a row switched on and off ends as it was left, and what a table
// does not let change (an account's phone, an order's terms) stays as first written.
TEST_F(StoreTest, TheLastWriteOfARowWinsAndFixedColumnsKeepTheirFirstValue)
{
    auto store = Open();
    store->Begin();
    store->SaveAccount(Model::Account{1, "13800001001", "first", 100, 0, 0, 1});
    store->SaveOrder(Model::Order{5, 1, 2, 1, 105, 10, 0, 0, 1050, Model::Open, 3, 4});
    store->SetWatch(1, 2, true);
    store->SetWatch(1, 3, true);
    store->SetFollow(1, 2, true);
    store->SetMeta("granted", 1);
    store->Commit();

    store->Begin();
    for (int64_t balance : {200, 300, 400})
        store->SaveAccount(Model::Account{1, "13900009999", "renamed", balance, 7, 8, 9});
    store->SaveOrder(Model::Order{5, 9, 9, 0, 999, 99, 4, 420, 630, Model::PartlyFilled, 9, 9});
    store->SaveOrder(Model::Order{5, 9, 9, 0, 999, 99, 10, 1050, 0, Model::Filled, 9, 9});
    store->SetWatch(1, 2, false);
    store->SetWatch(1, 2, true);
    store->SetWatch(1, 3, false);
    store->SetWatch(1, 4, true);
    store->SetWatch(1, 4, false);
    store->SetFollow(1, 2, false);
    store->SetFollow(1, 2, true); // already there: nothing to do
    store->SetMeta("granted", 2);
    store->SetMeta("granted", 3);
    store->Commit();

    auto s = Reload(store);
    ASSERT_EQ(s.accounts.size(), 1u);
    EXPECT_EQ(Tie(s.accounts[0]), Tie(Model::Account{1, "13800001001", "renamed", 400, 7, 8, 9}));
    ASSERT_EQ(s.orders.size(), 1u);
    EXPECT_EQ(Tie(s.orders[0]), Tie(Model::Order{5, 1, 2, 1, 105, 10, 10, 1050, 0, Model::Filled, 3, 4}));
    EXPECT_EQ(s.watches, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
    EXPECT_EQ(s.follows, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
    EXPECT_EQ(s.meta["granted"], 3);

    store->Begin();
    store->SetFollow(1, 2, false);
    store->Commit();
    EXPECT_TRUE(Reload(store).follows.empty());
}

// A start-up reads what the game keeps in memory, not the whole history: open orders and recent
// ones, the newest chart points of each word and bonuses of each account, recent candles and
// day-end assets. The next ids still count everything on disk.
TEST_F(StoreTest, ALoadKeepsOpenOrdersAndRecentHistoryAndCountsEveryId)
{
    auto store = Open();
    store->Begin();
    int64_t id = 0;
    for (int64_t day : {8, 9, 10})
        for (int32_t status : {Model::Open, Model::PartlyFilled, Model::Filled, Model::Cancelled, Model::Expired})
            store->SaveOrder(Model::Order{++id, 1, 1, 1, 100, 10, 0, 0, 0, status, day, day * 1000});
    for (int32_t word : {1, 2})
        for (int64_t bucket = 0; bucket < 30; ++bucket)
            store->SavePrice(word, Model::PricePoint{bucket, bucket * 60'000, 100 + bucket});
    for (int64_t b = 1; b <= 250; ++b)
        store->SaveBonus(Model::Bonus{b, b <= 230 ? 1 : 2, 1, Model::BonusTradeFee, b, b});
    for (int64_t day = 1; day <= 10; ++day) {
        store->SaveCandle(Model::Candle{1, day, 1, 2, 1, 2, day});
        store->SaveAssetDay(Model::AssetDay{1, day, day * 10, day});
    }
    store->Commit();

    auto s = Reload(store, 10, 20, 7);
    std::vector<int64_t> orders;
    for (auto& o : s.orders)
        orders.push_back(o.id);
    EXPECT_EQ(orders, (std::vector<int64_t>{1, 2, 6, 7, 11, 12, 13, 14, 15})) << "open ones of any day, all of day 10";
    EXPECT_EQ(s.maxOrderId, 15);
    ASSERT_EQ(s.prices.size(), 40u);
    EXPECT_EQ(s.prices.front().first, 1);
    EXPECT_EQ(s.prices.front().second.bucket, 10) << "each word's newest twenty, oldest first";
    EXPECT_EQ(s.prices[19].second.bucket, 29);
    EXPECT_EQ(s.prices[20].first, 2);
    size_t first = 0, second = 0;
    for (auto& b : s.bonuses)
        (b.accountId == 1 ? first : second)++;
    EXPECT_EQ(first, 200u);
    EXPECT_EQ(second, 20u);
    EXPECT_EQ(s.bonuses.front().id, 31) << "the oldest ones stay on disk";
    EXPECT_EQ(s.maxBonusId, 250);
    ASSERT_EQ(s.candles.size(), 4u);
    EXPECT_EQ(s.candles.front().day, 7);
    ASSERT_EQ(s.assetDays.size(), 4u);
    EXPECT_EQ(s.assetDays.back().day, 10);
}

// A transaction that fails lands none of its writes, whichever write it fails on: two accounts
// may not share a phone.
TEST_F(StoreTest, AFailedTransactionLandsNothing)
{
    auto store = Open();
    store->Begin();
    store->SaveAccount(Model::Account{1, "13800001001", "a", 100, 0, 0, 1});
    store->Commit();
    EXPECT_THROW(
        {
            store->Begin();
            store->SetMeta("granted", 5);
            store->SaveHolding(Model::Holding{1, 1, 10, 0, 1000});
            store->SaveAccount(Model::Account{2, "13800001001", "b", 100, 0, 0, 1});
            store->Commit();
        },
        std::exception);
    auto s = Reload(store);
    EXPECT_EQ(s.accounts.size(), 1u);
    EXPECT_TRUE(s.holdings.empty());
    EXPECT_TRUE(s.meta.empty());
}
