#include "game/Store.h"

#include <algorithm>
#include <iterator>

#include "game/SideBySide.h"
#include "game/StorePostgres.h"
#include "game/StoreSqlite.h"

namespace Tables = StoreSchema;

namespace {
constexpr std::string_view PostgresPrefix = "postgresql:";

template <typename T> std::vector<T> Joined(std::vector<std::vector<T>>& parts)
{
    size_t total = 0;
    for (const auto& p : parts)
        total += p.size();
    std::vector<T> all = std::move(parts[0]);
    all.reserve(total);
    for (size_t i = 1; i < parts.size(); ++i)
        std::move(parts[i].begin(), parts[i].end(), std::back_inserter(all));
    parts.clear();
    return all;
}

// The connection string of a "postgresql:" location; a URI keeps its scheme.
std::string Conninfo(const std::string& location)
{
    std::string rest = location.substr(PostgresPrefix.size());
    return rest.starts_with("//") ? location : rest;
}
} // namespace

std::string Store::CheckLocation(const std::string& location)
{
    if (location.empty() || location == "sqlite")
        return {};
    if (location.starts_with(PostgresPrefix))
        return PostgresStore::CheckConninfo(Conninfo(location));
    return "expects sqlite or postgresql:<connection string>";
}

std::unique_ptr<Store> Store::Open(const std::string& location, const std::string& sqlitePath,
                                   std::chrono::milliseconds connectFor)
{
    if (std::string why = CheckLocation(location); !why.empty())
        throw std::runtime_error("store " + why);
    if (location.starts_with(PostgresPrefix))
        return std::make_unique<PostgresStore>(Conninfo(location), connectFor);
    return std::make_unique<SqliteStore>(sqlitePath);
}

int Store::LatestSchemaVersion()
{
    return static_cast<int>(StoreSchema::Migrations().size());
}

void Store::QueryAll(std::vector<Read>& reads)
{
    for (Read& r : reads)
        Query(r.sql, r.params, r.each);
}

Store::Snapshot Store::Load(int64_t keepOrdersFromDay, size_t pricePointsPerStock, int64_t keepHistoryFromDay)
{
    Snapshot s;
    auto i32 = [](const Cursor& c, int col) { return static_cast<int32_t>(c.Int(col)); };
    // Each read fills a part of the snapshot of its own, so a backend may run them side by side. The
    // two tables that grow with the players come first, as they take longest, each in ranges of
    // accounts when the backend reads several at once.
    int64_t lastAccount = 0;
    Query("SELECT COALESCE(MAX(id), 0) FROM accounts", {}, [&](const Cursor& c) { lastAccount = c.Int(0); });
    const size_t ranges =
        ReadsAtOnce() > 1 ? SideBySide::Pieces(static_cast<size_t>(std::max<int64_t>(0, lastAccount))) : 1;
    std::vector<std::vector<Model::Account>> accounts(ranges);
    std::vector<std::vector<Model::Holding>> holdings(ranges);
    std::vector<Read> reads;
    for (size_t r = 0; r < ranges; ++r) {
        // Ids are positive; the first and last ranges are open so none is left out whatever it is.
        const int64_t from = r == 0 ? INT64_MIN : lastAccount * static_cast<int64_t>(r) / static_cast<int64_t>(ranges);
        const int64_t to =
            r + 1 == ranges ? INT64_MAX : lastAccount * static_cast<int64_t>(r + 1) / static_cast<int64_t>(ranges);
        reads.push_back({"SELECT account_id, stock_id, free, locked, cost FROM holdings WHERE account_id >= ? AND "
                         "account_id < ? ORDER BY account_id, stock_id",
                         {from, to},
                         [&, r](const Cursor& c) {
                             holdings[r].push_back(Model::Holding{i32(c, 0), i32(c, 1), c.Int(2), c.Int(3), c.Int(4)});
                         }});
        reads.push_back({"SELECT id, phone, name, balance, last_ad_ms, last_create_day, created_ms FROM accounts "
                         "WHERE id >= ? AND id < ? ORDER BY id",
                         {from, to},
                         [&, r](const Cursor& c) {
                             accounts[r].push_back(Model::Account{i32(c, 0), c.Text(1), c.Text(2), c.Int(3), c.Int(4),
                                                                  c.Int(5), c.Int(6)});
                         }});
    }
    reads.push_back({"SELECT account_id, day, assets, time_ms FROM asset_days WHERE day >= ? ORDER BY account_id, day",
                     {keepHistoryFromDay},
                     [&](const Cursor& c) {
                         s.assetDays.push_back(Model::AssetDay{i32(c, 0), c.Int(1), c.Int(2), c.Int(3)});
                     }});
    reads.push_back({"SELECT id, account_id, stock_id, type, price, amount, filled, traded, locked, status, day, "
                     "time_ms FROM orders WHERE status IN (0, 1) OR day >= ? ORDER BY id",
                     {keepOrdersFromDay},
                     [&](const Cursor& c) {
                         s.orders.push_back(Model::Order{c.Int(0), i32(c, 1), i32(c, 2), i32(c, 3), c.Int(4), c.Int(5),
                                                         c.Int(6), c.Int(7), c.Int(8), i32(c, 9), c.Int(10),
                                                         c.Int(11)});
                     }});
    // The last 200 bonuses of each account are enough for the lists.
    reads.push_back(
        {"SELECT id, account_id, stock_id, type, value, time_ms FROM (SELECT *, ROW_NUMBER() OVER "
         "(PARTITION BY account_id ORDER BY id DESC) AS n FROM bonuses) AS b WHERE n <= 200 ORDER BY id",
         {},
         [&](const Cursor& c) {
             s.bonuses.push_back(Model::Bonus{c.Int(0), i32(c, 1), i32(c, 2), i32(c, 3), c.Int(4), c.Int(5)});
         }});
    reads.push_back({"SELECT id, name, owner_id, topic_id, title, description, status, created_ms, phase_ms, price, "
                     "prev_close, issued, subscribed, issue_size, issue_round, issue_base FROM stocks ORDER BY id",
                     {},
                     [&](const Cursor& c) {
                         s.stocks.push_back(Model::Stock{i32(c, 0), c.Text(1), i32(c, 2), i32(c, 3), c.Text(4),
                                                         c.Text(5), i32(c, 6), c.Int(7), c.Int(8), c.Int(9), c.Int(10),
                                                         c.Int(11), c.Int(12), c.Int(13), i32(c, 14), c.Int(15)});
                     }});
    reads.push_back({"SELECT stock_id, bucket, time_ms, price FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY "
                     "stock_id ORDER BY bucket DESC) AS n FROM prices) AS p WHERE n <= ? ORDER BY stock_id, bucket",
                     {static_cast<int64_t>(pricePointsPerStock)},
                     [&](const Cursor& c) {
                         s.prices.emplace_back(i32(c, 0), Model::PricePoint{c.Int(1), c.Int(2), c.Int(3)});
                     }});
    reads.push_back(
        {"SELECT stock_id, day, open, high, low, close, volume FROM candles WHERE day >= ? ORDER BY stock_id, day",
         {keepHistoryFromDay},
         [&](const Cursor& c) {
             s.candles.push_back(Model::Candle{i32(c, 0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Int(6)});
         }});
    reads.push_back(
        {"SELECT id, account_id, stock_id, phase, round, price, amount, state, time_ms FROM claims ORDER BY id",
         {},
         [&](const Cursor& c) {
             s.claims.push_back(Model::Claim{c.Int(0), i32(c, 1), i32(c, 2), i32(c, 3), i32(c, 4), c.Int(5), c.Int(6),
                                             i32(c, 7), c.Int(8)});
         }});
    reads.push_back({"SELECT id, account_id, content, time_ms FROM messages ORDER BY id", {}, [&](const Cursor& c) {
                         s.messages.push_back(Model::Message{c.Int(0), i32(c, 1), c.Text(2), c.Int(3)});
                     }});
    reads.push_back({"SELECT account_id, stock_id FROM watches ORDER BY account_id, stock_id",
                     {},
                     [&](const Cursor& c) { s.watches.emplace_back(i32(c, 0), i32(c, 1)); }});
    reads.push_back({"SELECT follower, followee FROM follows ORDER BY follower, followee", {}, [&](const Cursor& c) {
                         s.follows.emplace_back(i32(c, 0), i32(c, 1));
                     }});
    reads.push_back({"SELECT id, name, parent_id, status FROM topics ORDER BY id", {}, [&](const Cursor& c) {
                         s.topics.push_back(Model::Topic{i32(c, 0), c.Text(1), i32(c, 2), i32(c, 3)});
                     }});
    reads.push_back({"SELECT key, value FROM meta", {}, [&](const Cursor& c) { s.meta[c.Text(0)] = c.Int(1); }});
    reads.push_back({"SELECT (SELECT COALESCE(MAX(id), 0) FROM orders), (SELECT COALESCE(MAX(id), 0) FROM claims), "
                     "(SELECT COALESCE(MAX(id), 0) FROM bonuses), (SELECT COALESCE(MAX(id), 0) FROM messages)",
                     {},
                     [&](const Cursor& c) {
                         s.maxOrderId = c.Int(0);
                         s.maxClaimId = c.Int(1);
                         s.maxBonusId = c.Int(2);
                         s.maxMessageId = c.Int(3);
                     }});
    QueryAll(reads);
    s.accounts = Joined(accounts);
    s.holdings = Joined(holdings);
    return s;
}

void Store::SaveAccount(const Model::Account& a)
{
    Upsert(Tables::Accounts, {a.id, a.phone, a.name, a.balance, a.lastAdMs, a.lastCreateDay, a.createdMs});
}

void Store::SaveTopic(const Model::Topic& t)
{
    Upsert(Tables::Topics, {t.id, t.name, t.parentId, t.status});
}

void Store::SaveStock(const Model::Stock& s)
{
    Upsert(Tables::Stocks,
           {s.id, s.name, s.ownerId, s.topicId, s.title, s.description, s.status, s.createdMs, s.phaseMs, s.price,
            s.prevClose, s.issued, s.subscribed, s.issueSize, s.issueRound, s.issueBase});
}

void Store::SaveHolding(const Model::Holding& h)
{
    Upsert(Tables::Holdings, {h.accountId, h.stockId, h.free, h.locked, h.cost});
}

void Store::SaveOrder(const Model::Order& o)
{
    Upsert(Tables::Orders, {o.id, o.accountId, o.stockId, o.type, o.price, o.amount, o.filled, o.traded, o.locked,
                            o.status, o.day, o.timeMs});
}

void Store::SaveClaim(const Model::Claim& c)
{
    Upsert(Tables::Claims, {c.id, c.accountId, c.stockId, c.phase, c.round, c.price, c.amount, c.state, c.timeMs});
}

void Store::SaveBonus(const Model::Bonus& b)
{
    Upsert(Tables::Bonuses, {b.id, b.accountId, b.stockId, b.type, b.value, b.timeMs});
}

void Store::SavePrice(int32_t stockId, const Model::PricePoint& p)
{
    Upsert(Tables::Prices, {stockId, p.bucket, p.timeMs, p.price});
}

void Store::SaveMessage(const Model::Message& m)
{
    Upsert(Tables::Messages, {m.id, m.accountId, m.content, m.timeMs});
}

void Store::SaveCandle(const Model::Candle& c)
{
    Upsert(Tables::Candles, {c.stockId, c.day, c.open, c.high, c.low, c.close, c.volume});
}

void Store::SaveAssetDay(const Model::AssetDay& d)
{
    Upsert(Tables::AssetDays, {d.accountId, d.day, d.assets, d.timeMs});
}

void Store::SetWatch(int32_t accountId, int32_t stockId, bool on)
{
    if (on)
        Upsert(Tables::Watches, {accountId, stockId});
    else
        Delete(Tables::Watches, {accountId, stockId});
}

void Store::SetFollow(int32_t follower, int32_t followee, bool on)
{
    if (on)
        Upsert(Tables::Follows, {follower, followee});
    else
        Delete(Tables::Follows, {follower, followee});
}

void Store::SetMeta(const std::string& key, int64_t value)
{
    Upsert(Tables::Meta, {key, value});
}
