/*
 * Keeps the game's state in one SQLite database. Opening takes a lock file and brings the schema
 * up to date, Load reads the tables into one Snapshot, and the Save and Set methods write single
 * rows back. Those writes go through Prepared, which caches one statement per SQL literal, and
 * Run, which binds and executes it. Rows written between Begin and Commit land together; a write
 * outside them commits on its own. The connection and the statement cache are shared without a
 * mutex, so calls from different threads must not overlap.
 */
#include "game/Store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <stdexcept>

#include "config/DataFolder.h"

namespace {
// Schema changes, oldest first: migration n brings a database from user_version n-1 to n. A released
// migration never changes; the next change is a new entry at the end. The first one is written with
// IF NOT EXISTS because databases from before the schema had a version are at user_version 0 and
// already hold these tables.
const char* const Migrations[] = {
    // 1: the game's tables as first released.
    R"sql(
CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY, phone TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  balance INTEGER NOT NULL, last_ad_ms INTEGER NOT NULL, last_create_day INTEGER NOT NULL, created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS topics (id INTEGER PRIMARY KEY, name TEXT NOT NULL, parent_id INTEGER NOT NULL,
  status INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS stocks (id INTEGER PRIMARY KEY, name TEXT NOT NULL, owner_id INTEGER NOT NULL,
  topic_id INTEGER NOT NULL, title TEXT NOT NULL, description TEXT NOT NULL, status INTEGER NOT NULL,
  created_ms INTEGER NOT NULL, phase_ms INTEGER NOT NULL, price INTEGER NOT NULL, prev_close INTEGER NOT NULL,
  issued INTEGER NOT NULL, subscribed INTEGER NOT NULL, issue_size INTEGER NOT NULL, issue_round INTEGER NOT NULL,
  issue_base INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS holdings (account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL, free INTEGER NOT NULL,
  locked INTEGER NOT NULL, PRIMARY KEY (account_id, stock_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS orders (id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL,
  type INTEGER NOT NULL, price INTEGER NOT NULL, amount INTEGER NOT NULL, filled INTEGER NOT NULL,
  traded INTEGER NOT NULL, locked INTEGER NOT NULL, status INTEGER NOT NULL, day INTEGER NOT NULL,
  time_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS orders_open ON orders (status, day);
CREATE TABLE IF NOT EXISTS claims (id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL,
  phase INTEGER NOT NULL, round INTEGER NOT NULL, price INTEGER NOT NULL, amount INTEGER NOT NULL,
  state INTEGER NOT NULL, time_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS bonuses (id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL,
  type INTEGER NOT NULL, value INTEGER NOT NULL, time_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS bonuses_account ON bonuses (account_id, id);
CREATE TABLE IF NOT EXISTS prices (stock_id INTEGER NOT NULL, bucket INTEGER NOT NULL, time_ms INTEGER NOT NULL,
  price INTEGER NOT NULL, PRIMARY KEY (stock_id, bucket)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, content TEXT NOT NULL,
  time_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS watches (account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL,
  PRIMARY KEY (account_id, stock_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS follows (follower INTEGER NOT NULL, followee INTEGER NOT NULL,
  PRIMARY KEY (follower, followee)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
)sql",
    // 2: what the market extension keeps. A holding's cost basis (money paid for the shares held,
    // fees included); holdings from before start at their market value, the only figure there is,
    // so their profit counts from the upgrade. Daily candles and the accounts' day-end assets.
    R"sql(
ALTER TABLE holdings ADD COLUMN cost INTEGER NOT NULL DEFAULT 0;
UPDATE holdings SET cost = (free + locked) * COALESCE((SELECT price FROM stocks WHERE stocks.id = holdings.stock_id), 0);
CREATE TABLE candles (stock_id INTEGER NOT NULL, day INTEGER NOT NULL, open INTEGER NOT NULL, high INTEGER NOT NULL,
  low INTEGER NOT NULL, close INTEGER NOT NULL, volume INTEGER NOT NULL, PRIMARY KEY (stock_id, day)) WITHOUT ROWID;
CREATE TABLE asset_days (account_id INTEGER NOT NULL, day INTEGER NOT NULL, assets INTEGER NOT NULL,
  time_ms INTEGER NOT NULL, PRIMARY KEY (account_id, day)) WITHOUT ROWID;
)sql",
};
// Follows the array's length, so a new migration raises it without another edit; with the two
// entries above it is 2.
constexpr int LatestVersion = static_cast<int>(std::size(Migrations));

// Arguments fill the placeholders by position, so a caller must list them in the order of the
// question marks in its SQL. A failing write throws to the caller; rolling back is left to whoever
// called Begin.
template <typename... Args> void Run(SQLite::Statement& st, const Args&... args)
{
    // A cached statement still carries its last run. SQLite refuses new bindings until it is
    // reset, and a reset alone keeps the old values, so without clearBindings a forgotten argument
    // would silently reuse the previous row's value instead of being NULL.
    st.reset();
    st.clearBindings();
    // SQLite numbers parameters from 1, and the comma fold below runs left to right, so the first
    // argument gets 1, the second 2 and so on.
    int i = 1;
    (st.bind(i++, args), ...);
    st.exec();
}
} // namespace

Store::Store(const std::string& path)
{
    // The game keeps its state in memory: two servers on one database would each overwrite the
    // other's balances, so the second one must not start.
    m_lockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The mode passed to open counts only when the file is created; this also narrows a lock file
    // that already exists.
    if (m_lockFd >= 0)
        ::fchmod(m_lockFd, 0600);
    // LOCK_NB makes a second server fail at once instead of waiting. The kernel drops the lock
    // when the process ends, even by a crash, so a lock file left on disk does not block the next
    // start.
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        // Reached both when another process holds the lock and when the lock file could not be
        // opened.
        throw std::runtime_error(path + " is in use by another server");
    }
    try {
        // Every player's phone number is in here.
        DataFolder::OwnerOnlyDatabase(path);
        m_db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A commit changes a row here and a row there, each on a page of its own, and the log's sync
        // writes whole pages: small pages make it write a quarter of the bytes. Takes effect only when
        // the file is made; an existing database keeps its page size.
        m_db->exec("PRAGMA page_size=1024");
        // Has to follow page_size, because SQLite does not change the page size of a database
        // already in WAL mode.
        m_db->exec("PRAGMA journal_mode=WAL");
        // In WAL mode FULL syncs the log at each commit, so a transaction reported as committed
        // survives a power cut. NORMAL would be faster but could lose the latest commits.
        m_db->exec("PRAGMA synchronous=FULL");
        // The schema declares no references, so the database does not check that the account or
        // stock named in a row exists.
        m_db->exec("PRAGMA foreign_keys=OFF");
        // Done before the constructor returns, so Load and the Save methods can count on the
        // latest columns, such as holdings.cost.
        Migrate();
    } catch (...) {
        // A refused database must not stay locked by a store that was never made.
        m_db.reset();
        ::close(m_lockFd);
        throw;
    }
}

// SQLite keeps this number in the database header; a newly made file reads 0.
int Store::SchemaVersion() const
{
    return m_db->execAndGet("PRAGMA user_version").getInt();
}

// Static, so it can be asked without opening a database.
int Store::LatestSchemaVersion()
{
    return LatestVersion;
}

// A new file starts at 0 and runs both migrations, a file at 1 runs just the second, and a file at
// 2 skips the loop. Afterwards the database is at LatestVersion, or an exception has left the
// constructor.
void Store::Migrate()
{
    int version = SchemaVersion();
    if (version > LatestVersion)
        // An older server would misread or overwrite what a newer one wrote.
        throw std::runtime_error("zishi.db has schema version " + std::to_string(version) +
                                 ", newer than this server knows (" + std::to_string(LatestVersion) +
                                 "); run the newer server or restore a backup made for this one");
    for (; version < LatestVersion; ++version) {
        // Each step lands whole or not at all, so a crash mid-upgrade restarts from the last version.
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        // The array counts from 0, so entry 0 brings version 0 to 1 and entry 1 brings version 1
        // to 2.
        m_db->exec(Migrations[version]);
        m_db->exec("PRAGMA user_version = " + std::to_string(version + 1));
        // If either exec above throws, the transaction object is destroyed uncommitted and rolls
        // both back.
        tx.commit();
    }
}

Store::~Store()
{
    // Statements go before their connection, since SQLite cannot fully close a database with
    // statements still open on it. The lock goes last, so another server cannot open the file
    // while this one is still finishing its log.
    m_statements.clear();
    m_db.reset();
    ::close(m_lockFd);
}

// The cache compares pointers, not text. Pass string literals: a buffer that is changed or reused
// at the same address would get the statement prepared for its earlier contents. The returned
// reference stays valid until the Store is destroyed, as each statement has its own heap object.
SQLite::Statement& Store::Prepared(const char* sql)
{
    auto it = m_statements.find(sql);
    // The statement is built before the map is touched, so SQL that fails to compile throws and
    // leaves no entry behind.
    if (it == m_statements.end())
        it = m_statements.emplace(sql, std::make_unique<SQLite::Statement>(*m_db, sql)).first;
    return *it->second;
}

// IMMEDIATE takes the write lock here rather than at the first write, so a conflict shows before
// any row has changed. SQLite does not nest transactions: a second Begin before Commit or Rollback
// throws.
void Store::Begin()
{
    m_db->exec("BEGIN IMMEDIATE");
}

// Rows saved since Begin become durable together, with one sync of the log rather than one for
// each row.
void Store::Commit()
{
    m_db->exec("COMMIT");
}

// Drops the rows saved since Begin. The game's objects in memory are not touched, and the cached
// statements remain usable.
void Store::Rollback()
{
    m_db->exec("ROLLBACK");
}

// The queries run one after another without a shared transaction, so nothing may write while this
// runs or the tables could disagree. Each query lives in its own block, which finalizes it before
// the next begins. Columns are read by position: a column added in the middle of a SELECT shifts
// the numbers after it.
Store::Snapshot Store::Load(int64_t keepOrdersFromDay, size_t pricePointsPerStock, int64_t keepHistoryFromDay)
{
    Snapshot s;
    {
        SQLite::Statement q(*m_db, "SELECT id, phone, name, balance, last_ad_ms, last_create_day, created_ms FROM "
                                   "accounts ORDER BY id");
        while (q.executeStep()) {
            Model::Account a;
            a.id = q.getColumn(0).getInt();
            a.phone = q.getColumn(1).getString();
            a.name = q.getColumn(2).getString();
            a.balance = q.getColumn(3).getInt64();
            a.lastAdMs = q.getColumn(4).getInt64();
            a.lastCreateDay = q.getColumn(5).getInt64();
            a.createdMs = q.getColumn(6).getInt64();
            s.accounts.push_back(std::move(a));
        }
    }
    {
        SQLite::Statement q(*m_db, "SELECT id, name, parent_id, status FROM topics ORDER BY id");
        // Filled by position, so the SELECT order has to match the order of the struct's fields.
        // The other brace-initialised rows below depend on the same match.
        while (q.executeStep())
            s.topics.push_back(Model::Topic{q.getColumn(0).getInt(), q.getColumn(1).getString(),
                                            q.getColumn(2).getInt(), q.getColumn(3).getInt()});
    }
    {
        SQLite::Statement q(*m_db, "SELECT id, name, owner_id, topic_id, title, description, status, created_ms, "
                                   "phase_ms, price, prev_close, issued, subscribed, issue_size, issue_round, "
                                   "issue_base FROM stocks ORDER BY id");
        while (q.executeStep()) {
            Model::Stock t;
            t.id = q.getColumn(0).getInt();
            t.name = q.getColumn(1).getString();
            t.ownerId = q.getColumn(2).getInt();
            t.topicId = q.getColumn(3).getInt();
            t.title = q.getColumn(4).getString();
            t.description = q.getColumn(5).getString();
            t.status = q.getColumn(6).getInt();
            t.createdMs = q.getColumn(7).getInt64();
            t.phaseMs = q.getColumn(8).getInt64();
            t.price = q.getColumn(9).getInt64();
            t.prevClose = q.getColumn(10).getInt64();
            t.issued = q.getColumn(11).getInt64();
            t.subscribed = q.getColumn(12).getInt64();
            t.issueSize = q.getColumn(13).getInt64();
            t.issueRound = q.getColumn(14).getInt();
            t.issueBase = q.getColumn(15).getInt64();
            s.stocks.push_back(std::move(t));
        }
    }
    {
        // No ORDER BY, so the order of these rows is not promised; the same goes for watches and
        // follows.
        SQLite::Statement q(*m_db, "SELECT account_id, stock_id, free, locked, cost FROM holdings");
        while (q.executeStep())
            s.holdings.push_back(Model::Holding{q.getColumn(0).getInt(), q.getColumn(1).getInt(),
                                                q.getColumn(2).getInt64(), q.getColumn(3).getInt64(),
                                                q.getColumn(4).getInt64()});
    }
    {
        SQLite::Statement q(*m_db, "SELECT stock_id, day, open, high, low, close, volume FROM candles "
                                   "WHERE day >= ? ORDER BY stock_id, day");
        // The cutoff day itself is included. The default, INT64_MIN, lets every candle through.
        q.bind(1, keepHistoryFromDay);
        while (q.executeStep())
            s.candles.push_back(Model::Candle{q.getColumn(0).getInt(), q.getColumn(1).getInt64(),
                                              q.getColumn(2).getInt64(), q.getColumn(3).getInt64(),
                                              q.getColumn(4).getInt64(), q.getColumn(5).getInt64(),
                                              q.getColumn(6).getInt64()});
    }
    {
        SQLite::Statement q(*m_db, "SELECT account_id, day, assets, time_ms FROM asset_days WHERE day >= ? "
                                   "ORDER BY account_id, day");
        q.bind(1, keepHistoryFromDay);
        while (q.executeStep())
            s.assetDays.push_back(Model::AssetDay{q.getColumn(0).getInt(), q.getColumn(1).getInt64(),
                                                  q.getColumn(2).getInt64(), q.getColumn(3).getInt64()});
    }
    {
        // Status 0 or 1 is loaded whatever its day; other statuses depend on the cutoff. With
        // keepOrdersFromDay 20, an order of day 5 is loaded at status 1 but not at status 2.
        SQLite::Statement q(*m_db, "SELECT id, account_id, stock_id, type, price, amount, filled, traded, locked, "
                                   "status, day, time_ms FROM orders WHERE status IN (0, 1) OR day >= ? ORDER BY id");
        q.bind(1, keepOrdersFromDay);
        while (q.executeStep()) {
            Model::Order o;
            o.id = q.getColumn(0).getInt64();
            o.accountId = q.getColumn(1).getInt();
            o.stockId = q.getColumn(2).getInt();
            o.type = q.getColumn(3).getInt();
            o.price = q.getColumn(4).getInt64();
            o.amount = q.getColumn(5).getInt64();
            o.filled = q.getColumn(6).getInt64();
            o.traded = q.getColumn(7).getInt64();
            o.locked = q.getColumn(8).getInt64();
            o.status = q.getColumn(9).getInt();
            o.day = q.getColumn(10).getInt64();
            o.timeMs = q.getColumn(11).getInt64();
            s.orders.push_back(o);
        }
    }
    {
        // Claims have no cutoff: the whole table is loaded, so start-up time and memory grow with
        // it. The same holds for messages.
        SQLite::Statement q(*m_db, "SELECT id, account_id, stock_id, phase, round, price, amount, state, time_ms "
                                   "FROM claims ORDER BY id");
        while (q.executeStep()) {
            Model::Claim c;
            c.id = q.getColumn(0).getInt64();
            c.accountId = q.getColumn(1).getInt();
            c.stockId = q.getColumn(2).getInt();
            c.phase = q.getColumn(3).getInt();
            c.round = q.getColumn(4).getInt();
            c.price = q.getColumn(5).getInt64();
            c.amount = q.getColumn(6).getInt64();
            c.state = q.getColumn(7).getInt();
            c.timeMs = q.getColumn(8).getInt64();
            s.claims.push_back(c);
        }
    }
    {
        // The last 200 bonuses of each account are enough for the lists.
        SQLite::Statement q(*m_db, "SELECT id, account_id, stock_id, type, value, time_ms FROM (SELECT *, "
                                   "ROW_NUMBER() OVER (PARTITION BY account_id ORDER BY id DESC) AS n FROM bonuses) "
                                   "WHERE n <= 200 ORDER BY id");
        // The window numbers each account's rows from the highest id down, then the outer ORDER BY
        // returns them in ascending id across all accounts. An account with 250 bonuses
        // contributes the 200 with the highest ids; its other 50 stay on disk.
        while (q.executeStep())
            s.bonuses.push_back(Model::Bonus{q.getColumn(0).getInt64(), q.getColumn(1).getInt(),
                                             q.getColumn(2).getInt(), q.getColumn(3).getInt(),
                                             q.getColumn(4).getInt64(), q.getColumn(5).getInt64()});
    }
    {
        // Picks the highest buckets per stock, then turns them back to ascending order. With a
        // limit of 3, buckets 10 to 14 come back as 12, 13, 14; a limit of 0 loads no prices.
        SQLite::Statement q(*m_db, "SELECT stock_id, bucket, time_ms, price FROM (SELECT *, ROW_NUMBER() OVER "
                                   "(PARTITION BY stock_id ORDER BY bucket DESC) AS n FROM prices) WHERE n <= ? "
                                   "ORDER BY stock_id, bucket");
        q.bind(1, static_cast<int64_t>(pricePointsPerStock));
        while (q.executeStep())
            s.prices.emplace_back(
                q.getColumn(0).getInt(),
                Model::PricePoint{q.getColumn(1).getInt64(), q.getColumn(2).getInt64(), q.getColumn(3).getInt64()});
    }
    {
        SQLite::Statement q(*m_db, "SELECT id, account_id, content, time_ms FROM messages ORDER BY id");
        while (q.executeStep())
            s.messages.push_back(Model::Message{q.getColumn(0).getInt64(), q.getColumn(1).getInt(),
                                                q.getColumn(2).getString(), q.getColumn(3).getInt64()});
    }
    {
        SQLite::Statement q(*m_db, "SELECT account_id, stock_id FROM watches");
        while (q.executeStep())
            s.watches.emplace_back(q.getColumn(0).getInt(), q.getColumn(1).getInt());
    }
    {
        SQLite::Statement q(*m_db, "SELECT follower, followee FROM follows");
        while (q.executeStep())
            s.follows.emplace_back(q.getColumn(0).getInt(), q.getColumn(1).getInt());
    }
    {
        SQLite::Statement q(*m_db, "SELECT key, value FROM meta");
        while (q.executeStep())
            s.meta[q.getColumn(0).getString()] = q.getColumn(1).getInt64();
    }
    // MAX over an empty table yields one row holding NULL, which COALESCE turns into 0, so a new
    // database reports 0 for each of the four.
    auto maxId = [this](const char* sql) {
        SQLite::Statement q(*m_db, sql);
        return q.executeStep() ? q.getColumn(0).getInt64() : 0;
    };
    // Asked of the whole tables, not of the vectors above, which leave out old finished orders and
    // older bonuses. If order 900 is finished and old, the highest loaded id may be 850; numbering
    // on from 850 would reach ids already on disk, and SaveOrder would then update those old rows
    // instead of adding new ones.
    s.maxOrderId = maxId("SELECT COALESCE(MAX(id), 0) FROM orders");
    s.maxClaimId = maxId("SELECT COALESCE(MAX(id), 0) FROM claims");
    s.maxBonusId = maxId("SELECT COALESCE(MAX(id), 0) FROM bonuses");
    s.maxMessageId = maxId("SELECT COALESCE(MAX(id), 0) FROM messages");
    return s;
}

// A different phone passed for an existing id is ignored, as it is not in the update list. A new
// id with a phone that another account holds throws, because the conflict clause covers the id
// alone and not the UNIQUE phone.
void Store::SaveAccount(const Model::Account& a)
{
    // An upsert changes the row in place: REPLACE would delete and insert it again and so rewrite the
    // phone index on every commit that touches a player. The phone never changes.
    Run(Prepared("INSERT INTO accounts (id, phone, name, balance, last_ad_ms, last_create_day, created_ms) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name, "
                 "balance = excluded.balance, last_ad_ms = excluded.last_ad_ms, "
                 "last_create_day = excluded.last_create_day, created_ms = excluded.created_ms"),
        a.id, a.phone, a.name, a.balance, a.lastAdMs, a.lastCreateDay, a.createdMs);
}

// REPLACE deletes and reinserts the row, which works here because every column is supplied and
// topics has no secondary index to rewrite.
void Store::SaveTopic(const Model::Topic& t)
{
    Run(Prepared("INSERT OR REPLACE INTO topics (id, name, parent_id, status) VALUES (?, ?, ?, ?)"), t.id, t.name,
        t.parentId, t.status);
}

// A new column has to be added in step to the column list, the placeholders, the update list and
// the arguments here, and to the SELECT in Load. Leave it out of the update list alone and it is
// stored once, then silently stays at its first value.
void Store::SaveStock(const Model::Stock& s)
{
    Run(Prepared("INSERT INTO stocks (id, name, owner_id, topic_id, title, description, status, created_ms, "
                 "phase_ms, price, prev_close, issued, subscribed, issue_size, issue_round, issue_base) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                 "name = excluded.name, owner_id = excluded.owner_id, topic_id = excluded.topic_id, "
                 "title = excluded.title, description = excluded.description, status = excluded.status, "
                 "created_ms = excluded.created_ms, phase_ms = excluded.phase_ms, price = excluded.price, "
                 "prev_close = excluded.prev_close, issued = excluded.issued, subscribed = excluded.subscribed, "
                 "issue_size = excluded.issue_size, issue_round = excluded.issue_round, "
                 "issue_base = excluded.issue_base"),
        s.id, s.name, s.ownerId, s.topicId, s.title, s.description, s.status, s.createdMs, s.phaseMs, s.price,
        s.prevClose, s.issued, s.subscribed, s.issueSize, s.issueRound, s.issueBase);
}

// One row per account and stock. The figures are totals, not changes, so saving the same holding
// twice is harmless. A holding that drops to zero keeps its row with zeros; nothing here deletes
// it.
void Store::SaveHolding(const Model::Holding& h)
{
    Run(Prepared("INSERT INTO holdings (account_id, stock_id, free, locked, cost) VALUES (?, ?, ?, ?, ?) "
                 "ON CONFLICT (account_id, stock_id) DO UPDATE SET free = excluded.free, "
                 "locked = excluded.locked, cost = excluded.cost"),
        h.accountId, h.stockId, h.free, h.locked, h.cost);
}

// Replaces the whole candle of that stock and day, so pass the day's running figures: after a
// saved volume of 30, a trade of 5 must be saved as 35, not 5.
void Store::SaveCandle(const Model::Candle& c)
{
    Run(Prepared("INSERT OR REPLACE INTO candles (stock_id, day, open, high, low, close, volume) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        c.stockId, c.day, c.open, c.high, c.low, c.close, c.volume);
}

// One row per account and day; a second save on the same day replaces the first.
void Store::SaveAssetDay(const Model::AssetDay& d)
{
    Run(Prepared("INSERT OR REPLACE INTO asset_days (account_id, day, assets, time_ms) VALUES (?, ?, ?, ?)"),
        d.accountId, d.day, d.assets, d.timeMs);
}

// Price, amount, day and time are fixed by the first insert, and later differences in them are
// ignored. The WHERE compares the stored row with the new one, so saving an unchanged order writes
// nothing.
void Store::SaveOrder(const Model::Order& o)
{
    // Only what a fill or an end changes: the open-orders index is left alone while the status stays.
    Run(Prepared("INSERT INTO orders (id, account_id, stock_id, type, price, amount, filled, traded, locked, "
                 "status, day, time_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE "
                 "SET filled = excluded.filled, traded = excluded.traded, locked = excluded.locked, "
                 "status = excluded.status WHERE status IS NOT excluded.status OR filled IS NOT excluded.filled "
                 "OR traded IS NOT excluded.traded OR locked IS NOT excluded.locked"),
        o.id, o.accountId, o.stockId, o.type, o.price, o.amount, o.filled, o.traded, o.locked, o.status, o.day,
        o.timeMs);
}

// Unlike an order, a claim has all its columns but the id updated, and there is no WHERE, so an
// unchanged claim is written again.
void Store::SaveClaim(const Model::Claim& c)
{
    Run(Prepared("INSERT INTO claims (id, account_id, stock_id, phase, round, price, amount, state, time_ms) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET account_id = excluded.account_id, "
                 "stock_id = excluded.stock_id, phase = excluded.phase, round = excluded.round, "
                 "price = excluded.price, amount = excluded.amount, state = excluded.state, "
                 "time_ms = excluded.time_ms"),
        c.id, c.accountId, c.stockId, c.phase, c.round, c.price, c.amount, c.state, c.timeMs);
}

// Load picks the latest bonuses by id, not by time, so newer bonuses need higher ids. Rows past
// its limit remain in the table.
void Store::SaveBonus(const Model::Bonus& b)
{
    Run(Prepared("INSERT OR REPLACE INTO bonuses (id, account_id, stock_id, type, value, time_ms) VALUES (?, ?, ?, "
                 "?, ?, ?)"),
        b.id, b.accountId, b.stockId, b.type, b.value, b.timeMs);
}

// One point per stock and bucket, and the last save wins: 100 and then 105 in bucket 7 leaves 105.
void Store::SavePrice(int32_t stockId, const Model::PricePoint& p)
{
    Run(Prepared("INSERT OR REPLACE INTO prices (stock_id, bucket, time_ms, price) VALUES (?, ?, ?, ?)"), stockId,
        p.bucket, p.timeMs, p.price);
}

void Store::SaveMessage(const Model::Message& m)
{
    Run(Prepared("INSERT OR REPLACE INTO messages (id, account_id, content, time_ms) VALUES (?, ?, ?, ?)"), m.id,
        m.accountId, m.content, m.timeMs);
}

// Safe to repeat: adding a pair that exists is ignored, and deleting one that doesn't affects no
// rows.
void Store::SetWatch(int32_t accountId, int32_t stockId, bool on)
{
    if (on)
        Run(Prepared("INSERT OR IGNORE INTO watches (account_id, stock_id) VALUES (?, ?)"), accountId, stockId);
    else
        Run(Prepared("DELETE FROM watches WHERE account_id = ? AND stock_id = ?"), accountId, stockId);
}

// The pair has a direction: storing 1 following 2 says nothing about 2 following 1, which needs a
// row of its own.
void Store::SetFollow(int32_t follower, int32_t followee, bool on)
{
    if (on)
        Run(Prepared("INSERT OR IGNORE INTO follows (follower, followee) VALUES (?, ?)"), follower, followee);
    else
        Run(Prepared("DELETE FROM follows WHERE follower = ? AND followee = ?"), follower, followee);
}

// Adds the key or overwrites its value. Load returns these pairs in Snapshot::meta.
void Store::SetMeta(const std::string& key, int64_t value)
{
    Run(Prepared("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
        key, value);
}
