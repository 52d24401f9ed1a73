#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/Game.h"
#include "game/Store.h"

namespace {
// The tables exactly as the server wrote them before the schema carried a version. Frozen here on
// purpose: a change to the first migration must not change what an old database looks like.
const char* const UnversionedSchema = R"sql(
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
)sql";

constexpr int64_t Now = 1'780'000'000'000; // a fixed moment, so the rows' game day is today

class Folder
{
  public:
    Folder()
    {
        char pattern[] = "/tmp/zishi-schema-XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Db() const { return m_dir + "/zishi.db"; }
    ServerConfig Config() const
    {
        ServerConfig c;
        c.dataDir = m_dir;
        c.dayLength = std::chrono::hours(24);
        return c;
    }

  private:
    std::string m_dir;
};

struct Expected
{
    int32_t account;
    int64_t balance;
    int64_t freeShares; // of word 1
};

// Three players, a listed word with an open buy and an open sell on its book and a filled order
// from yesterday, a word raising funds with a waiting claim. Money adds up: the game's audit must
// find it sound after the upgrade.
void WriteUnversionedWorld(const std::string& path, int64_t today)
{
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec(UnversionedSchema);
    SQLite::Transaction tx(db);
    auto run = [&](const std::string& sql) { db.exec(sql); };
    run("INSERT INTO accounts VALUES (1, '13800001001', '词友1', 1200000, 0, -9223372036854775808, 1)");
    run("INSERT INTO accounts VALUES (2, '13800001002', '词友2', 1988989, 0, -9223372036854775808, 2)");
    run("INSERT INTO accounts VALUES (3, '13800001003', '词友3', 1900000, 0, -9223372036854775808, 3)");
    run("INSERT INTO topics VALUES (1, '文学', 0, 1)");
    run("INSERT INTO topics VALUES (101, '诗词', 1, 1)");
    run("INSERT INTO stocks VALUES (1, '老字', 1, 101, 't', 'd', 4, 1, 1, 115, 115, 50000, 0, 0, 0, 100)");
    run("INSERT INTO stocks VALUES (2, '新字', 2, 101, 't', 'd', 1, 1, 1, 100, 100, 0, 1000, 0, 0, 100)");
    run("INSERT INTO holdings VALUES (1, 1, 30000, 1000)");
    run("INSERT INTO holdings VALUES (3, 1, 19000, 0)");
    const std::string d = std::to_string(today);
    run("INSERT INTO orders VALUES (1, 1, 1, 0, 120, 1000, 0, 0, 0, 0, " + d + ", 10)");
    run("INSERT INTO orders VALUES (2, 2, 1, 1, 110, 100, 0, 0, 11011, 0, " + d + ", 11)");
    run("INSERT INTO orders VALUES (3, 3, 1, 1, 115, 10, 10, 1150, 0, 2, " + std::to_string(today - 1) + ", 5)");
    run("INSERT INTO claims VALUES (1, 3, 2, 1, 0, 100, 1000, 0, 12)");
    run("INSERT INTO prices VALUES (1, 5, 5, 115)");
    // granted = balances + held by orders + held by claims + removed
    const int64_t removed = 4000;
    const int64_t granted = 1200000 + 1988989 + 1900000 + 11011 + 100000 + removed;
    run("INSERT INTO meta VALUES ('granted', " + std::to_string(granted) + ")");
    run("INSERT INTO meta VALUES ('removed', " + std::to_string(removed) + ")");
    run("INSERT INTO meta VALUES ('day', " + d + ")");
    tx.commit();
}
} // namespace

TEST(Schema, AnUnversionedDatabaseKeepsEveryBalanceHoldingAndOrder)
{
    Folder f;
    ServerConfig cfg = f.Config();
    GameClock clock(cfg.dayLength, [] { return Now; });
    WriteUnversionedWorld(f.Db(), clock.Today());

    for (int open = 0; open < 2; ++open) { // the upgrade, then an ordinary restart of the upgraded file
        Game game(cfg, f.Db(), [] { return Now; });
        SCOPED_TRACE(open == 0 ? "first open" : "second open");
        EXPECT_EQ(game.Audit(), "");
        for (const Expected& e : {Expected{1, 1200000, 30000}, Expected{2, 1988989, 0}, Expected{3, 1900000, 19000}}) {
            EXPECT_EQ(game.Balance(e.account), e.balance) << "account " << e.account;
            EXPECT_EQ(game.FreeShares(e.account, 1), e.freeShares) << "account " << e.account;
        }
        EXPECT_EQ(game.OpenOrders(), 2u);
        auto detail = game.GetStock(1, 1);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->myShares, 31000) << "free and held by the open sell";
        ASSERT_EQ(detail->bids.size(), 1u);
        EXPECT_EQ(detail->bids[0].price, 110);
        EXPECT_EQ(detail->bids[0].amount, 100);
        ASSERT_EQ(detail->asks.size(), 1u);
        EXPECT_EQ(detail->asks[0].price, 120);
        EXPECT_EQ(detail->asks[0].amount, 1000);
        auto orders = game.ListOrder(3, {});
        ASSERT_EQ(orders.items.size(), 1u);
        EXPECT_EQ(orders.items[0].status, 2);
        EXPECT_EQ(game.GetInfo(3).pendingBalance, 100000) << "the waiting claim still holds its money";
        auto totals = game.MoneyTotals();
        EXPECT_EQ(totals.lockedInOrders, 11011);
        EXPECT_EQ(totals.pendingClaims, 100000);
    }
    SQLite::Database db(f.Db(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), Store::LatestSchemaVersion());
}

TEST(Schema, ANewDatabaseStartsAtTheLatestVersionAndANewerOneIsRefusedUntouched)
{
    Folder f;
    ServerConfig cfg = f.Config();
    {
        Game game(cfg, f.Db());
        EXPECT_GT(game.SignIn("13800001001"), 0);
    }
    {
        SQLite::Database db(f.Db(), SQLite::OPEN_READWRITE);
        EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), Store::LatestSchemaVersion());
        db.exec("PRAGMA user_version = " + std::to_string(Store::LatestSchemaVersion() + 1));
    }
    try {
        Game game(cfg, f.Db());
        FAIL() << "a database from a newer server must not be opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
    }
    {
        SQLite::Database db(f.Db(), SQLite::OPEN_READONLY);
        EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), Store::LatestSchemaVersion() + 1);
        EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM accounts").getInt(), 1);
    }
    // The refusal let go of the database: putting the version back opens it again.
    {
        SQLite::Database db(f.Db(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA user_version = " + std::to_string(Store::LatestSchemaVersion()));
    }
    EXPECT_NO_THROW(Game(cfg, f.Db()));
}
