#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <thread>
#include <tuple>

#include "game/Committer.h"
#include "game/Store.h"
#include "support/TestStore.h"

// What only the PostgreSQL store has: its schema beside SQLite's, a connection that goes away, a
// database that is not there yet, its version table and its lock.
namespace {
using Clock = std::chrono::steady_clock;

// Rows of a query on a connection of its own, each as its columns' texts.
std::vector<std::vector<std::string>> Rows(const std::string& conninfo, const std::string& sql)
{
    PGconn* c = PQconnectdb(conninfo.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    std::vector<std::vector<std::string>> rows;
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
    for (int i = 0; i < PQntuples(r); ++i) {
        rows.emplace_back();
        for (int j = 0; j < PQnfields(r); ++j)
            rows.back().emplace_back(PQgetvalue(r, i, j));
    }
    PQclear(r);
    PQfinish(c);
    return rows;
}

// table -> its columns in order, each "name type [not null] [key n]", in words both databases share.
using Shape = std::map<std::string, std::vector<std::string>>;

Shape SqliteShape(const std::string& path)
{
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    Shape shape;
    SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (tables.executeStep()) {
        std::string table = tables.getColumn(0).getString();
        SQLite::Statement q(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid");
        q.bind(1, table);
        while (q.executeStep()) {
            std::string type = q.getColumn(1).getString() == "INTEGER" ? "integer" : "text";
            // A rowid table's INTEGER PRIMARY KEY is never null, whatever the column says.
            bool notNull = q.getColumn(2).getInt() || q.getColumn(3).getInt();
            int key = q.getColumn(3).getInt();
            shape[table].push_back(q.getColumn(0).getString() + " " + type + (notNull ? " not null" : "") +
                                   (key ? " key " + std::to_string(key) : ""));
        }
    }
    return shape;
}

Shape PostgresShape(const std::string& conninfo)
{
    Shape shape;
    for (auto& r :
         Rows(conninfo, "SELECT c.table_name, c.column_name, c.data_type, c.is_nullable, "
                        "COALESCE((SELECT k.ordinal_position::text FROM information_schema.table_constraints t "
                        "JOIN information_schema.key_column_usage k ON k.constraint_name = t.constraint_name AND "
                        "k.table_schema = t.table_schema WHERE t.constraint_type = 'PRIMARY KEY' AND "
                        "t.table_schema = c.table_schema AND t.table_name = c.table_name AND "
                        "k.column_name = c.column_name), '') FROM information_schema.columns c "
                        "WHERE c.table_schema = current_schema() AND c.table_name <> 'schema_version' "
                        "ORDER BY c.table_name, c.ordinal_position")) {
        std::string type = r[2] == "bigint" ? "integer" : r[2];
        shape[r[0]].push_back(r[1] + " " + type + (r[3] == "NO" ? " not null" : "") +
                              (r[4].empty() ? "" : " key " + r[4]));
    }
    return shape;
}

int64_t Meta(Store& store, const std::string& key)
{
    auto s = store.Load(INT64_MIN, 0);
    return s.meta.count(key) ? s.meta[key] : -1;
}
} // namespace

// The same numbered migrations on both backends make the same tables: a migration written for
// one and mistyped for the other shows here, not on a player's first trade.
TEST(PostgresStore, HoldsTheSameTablesAndColumnsAsSqlite)
{
    char pattern[] = "/tmp/zishi-pgschema-XXXXXX";
    std::string dir = mkdtemp(pattern);
    Store::Open("sqlite", dir + "/zishi.db").reset();
    TestStore::Database db(TestStore::Cluster());
    Store::Open(db.Location(), "").reset();

    Shape sqlite = SqliteShape(dir + "/zishi.db");
    Shape postgres = PostgresShape(db.Conninfo());
    Shape all = sqlite;
    all.insert(postgres.begin(), postgres.end());
    for (const auto& [table, columns] : all)
        EXPECT_EQ(postgres[table], sqlite[table]) << table;
    EXPECT_TRUE(sqlite.count("accounts") && sqlite.count("asset_days")) << "the shapes were read";
    std::filesystem::remove_all(dir);
}

// The commit's round trip is cut off (its writes wait on a lock, and the server ends its session
// meanwhile): no reply may go out, so the process stops, and the next start finds what the
// earlier commits left, nothing of the lost one.
TEST(PostgresStoreDeathTest, ALostConnectionMidCommitStopsTheProcessAndARestartFindsWhatLanded)
{
    TestStore::Database db(TestStore::Cluster());
    auto store = Store::Open(db.Location(), "");
    {
        Committer committer(*store);
        committer.Wait(committer.Enqueue({[](Store& s) { s.SetMeta("kept", 1); }}));
    }
    // Forked, so the child's store is this one and its session is the one ended.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            PGconn* holder = PQconnectdb(db.Conninfo().c_str());
            PQclear(PQexec(holder, "BEGIN"));
            PQclear(PQexec(holder, "LOCK TABLE meta IN EXCLUSIVE MODE"));
            std::thread cut([&] {
                const std::string waiting =
                    "SELECT pid FROM pg_stat_activity WHERE datname = '" + db.Name() + "' AND wait_event_type = 'Lock'";
                for (int i = 0; i < 500; ++i) {
                    auto rows = Rows(db.Conninfo(), waiting);
                    if (!rows.empty()) {
                        // Waits for the session to be gone, so its lock is too.
                        Rows(db.Conninfo(), "SELECT pg_terminate_backend(" + rows[0][0] + ", 5000)");
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            Committer committer(*store);
            committer.Wait(committer.Enqueue({[](Store& s) { s.SetMeta("lost", 1); }}));
            std::fprintf(stderr, "answered after the connection was lost\n");
            std::exit(0);
        },
        "cannot commit to the database: PostgreSQL at .*dbname=" + db.Name());
    store.reset(); // its session was the child's too
    store = Store::Open(db.Location(), "");
    EXPECT_EQ(Meta(*store, "kept"), 1);
    EXPECT_EQ(Meta(*store, "lost"), -1);
}

// A server may start before its database can take it: it waits, says what it waits for, and
// goes on once it can. One that never can gives up after its time with the reason, and neither
// line shows the password.
TEST(PostgresStore, StartUpWaitsForTheDatabaseAndSaysWhy)
{
    const std::string cluster = TestStore::Cluster();
    const std::string name = "zishi_late_" + std::to_string(getpid());
    testing::internal::CaptureStderr();
    auto opened = std::async(std::launch::async, [&] {
        return Store::Open("postgresql:" + cluster + " dbname=" + name + " password=s3cret", "",
                           std::chrono::seconds(30));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(opened.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    TestStore::Exec(cluster, "CREATE DATABASE " + name);
    std::unique_ptr<Store> store;
    EXPECT_NO_THROW(store = opened.get());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("waiting for PostgreSQL at"), std::string::npos) << log;
    EXPECT_NE(log.find("dbname=" + name), std::string::npos) << log;
    EXPECT_NE(log.find("connected to PostgreSQL at"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    store.reset();
    TestStore::Exec(cluster, "DROP DATABASE " + name);

    auto start = Clock::now();
    try {
        Store::Open("postgresql:host=/nonexistent-zishi port=5432 user=zishi password=s3cret dbname=x", "",
                    std::chrono::milliseconds(600));
        FAIL() << "nothing answers there";
    } catch (const std::runtime_error& e) {
        std::string why = e.what();
        EXPECT_NE(why.find("cannot use PostgreSQL at host=/nonexistent-zishi"), std::string::npos) << why;
        EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
    }
    auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(600));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

// The counterparts of SQLite's user_version and lock file: a database from a newer server is
// refused and left as it is, and a second server on one database is refused while the first
// holds it, with where the first one connects from.
TEST(PostgresStore, ANewerSchemaAndASecondServerAreRefused)
{
    TestStore::Database db(TestStore::Cluster());
    {
        auto store = Store::Open(db.Location(), "");
        EXPECT_EQ(store->SchemaVersion(), Store::LatestSchemaVersion());
        try {
            Store::Open(db.Location(), "");
            FAIL() << "two servers on one database";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("in use by another server (its connection: backend"),
                      std::string::npos)
                << e.what();
        }
    }
    const std::string newer = std::to_string(Store::LatestSchemaVersion() + 1);
    TestStore::Exec(db.Conninfo(), "UPDATE schema_version SET version = " + newer);
    try {
        Store::Open(db.Location(), "");
        FAIL() << "a database from a newer server must not be opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Rows(db.Conninfo(), "SELECT version FROM schema_version"),
              (std::vector<std::vector<std::string>>{{newer}}));
    TestStore::Exec(db.Conninfo(),
                    "UPDATE schema_version SET version = " + std::to_string(Store::LatestSchemaVersion()));
    EXPECT_NO_THROW(Store::Open(db.Location(), "")) << "the refusal let go of the database";
}

// A reply means the order is durable: a database set to commit asynchronously would answer before
// its log is on disk, so the game's session commits synchronously anyway, and says so.
TEST(PostgresStore, ADatabaseThatCommitsAsynchronouslyIsOverruled)
{
    TestStore::Database db(TestStore::Cluster());
    TestStore::Exec(db.Conninfo(), "ALTER DATABASE " + db.Name() + " SET synchronous_commit = off");
    testing::internal::CaptureStderr();
    auto store = Store::Open(db.Location(), "");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("synchronous_commit is off on host="), std::string::npos) << log;
    EXPECT_NE(log.find("the game's connection turns it on"), std::string::npos) << log;
}
