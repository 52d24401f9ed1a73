#include "game/StoreSqlite.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <stdexcept>

#include "config/DataFolder.h"
#include "game/SideBySide.h"

namespace {
void Bind(SQLite::Statement& st, int index, const std::variant<int64_t, std::string>& v)
{
    if (const int64_t* i = std::get_if<int64_t>(&v))
        st.bind(index, *i);
    else
        st.bind(index, std::get<std::string>(v));
}

void Check(const StoreSchema::Table& table, size_t values, size_t expected)
{
    if (values != expected)
        throw std::logic_error(std::string("a write of ") + table.name + " has " + std::to_string(values) +
                               " values for " + std::to_string(expected) + " columns");
}

std::string UpsertSql(const StoreSchema::Table& table)
{
    // These were written as a delete and an insert of the whole row since the first release; they
    // still are, so a database's pages come out byte for byte as they always did.
    namespace T = StoreSchema;
    const bool replaced = &table == &T::Topics || &table == &T::Bonuses || &table == &T::Prices ||
                          &table == &T::Messages || &table == &T::Candles || &table == &T::AssetDays;
    std::string s = std::string(replaced ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + table.name + " " +
                    StoreSchema::ColumnList(table) + " VALUES (";
    for (size_t i = 0; i < table.columns.size(); ++i)
        s += i ? ", ?" : "?";
    return s + ")" + (replaced ? "" : " " + StoreSchema::OnConflict(table));
}

std::string DeleteSql(const StoreSchema::Table& table)
{
    std::string s = std::string("DELETE FROM ") + table.name + " WHERE ";
    for (size_t i = 0; i < table.keyColumns; ++i)
        s += (i ? " AND " : "") + std::string(table.columns[i].name) + " = ?";
    return s;
}
} // namespace

SqliteStore::SqliteStore(const std::string& path) : m_path(path)
{
    // The game keeps its state in memory: two servers on one database would each overwrite the
    // other's balances, so the second one must not start.
    m_lockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0)
        ::fchmod(m_lockFd, 0600);
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        throw std::runtime_error(path + " is in use by another server");
    }
    try {
        // Every player's phone number is in here.
        DataFolder::OwnerOnlyDatabase(path);
        // One thread at a time uses a connection, so SQLite's own lock around every call (a third of
        // what reading a row costs) guards nothing.
        m_db = std::make_unique<SQLite::Database>(path,
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        // A commit changes a row here and a row there, each on a page of its own, and the log's sync
        // writes whole pages: small pages make it write a quarter of the bytes. Takes effect only when
        // the file is made; an existing database keeps its page size.
        m_db->exec("PRAGMA page_size=1024");
        m_db->exec("PRAGMA journal_mode=WAL");
        m_db->exec("PRAGMA synchronous=FULL");
        m_db->exec("PRAGMA foreign_keys=OFF");
        Migrate();
    } catch (...) {
        // A refused database must not stay locked by a store that was never made.
        m_db.reset();
        ::close(m_lockFd);
        throw;
    }
}

SqliteStore::~SqliteStore()
{
    m_upserts.clear();
    m_deletes.clear();
    m_db.reset();
    ::close(m_lockFd);
}

int SqliteStore::SchemaVersion()
{
    return m_db->execAndGet("PRAGMA user_version").getInt();
}

void SqliteStore::Migrate()
{
    const auto migrations = StoreSchema::Migrations();
    const int latest = LatestSchemaVersion();
    int version = SchemaVersion();
    if (version > latest)
        // An older server would misread or overwrite what a newer one wrote.
        throw std::runtime_error("zishi.db has schema version " + std::to_string(version) +
                                 ", newer than this server knows (" + std::to_string(latest) +
                                 "); run the newer server or restore a backup made for this one");
    for (; version < latest; ++version) {
        // Each step lands whole or not at all, so a crash mid-upgrade restarts from the last version.
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        m_db->exec(migrations[static_cast<size_t>(version)].sqlite);
        m_db->exec("PRAGMA user_version = " + std::to_string(version + 1));
        tx.commit();
    }
}

void SqliteStore::Begin()
{
    m_db->exec("BEGIN IMMEDIATE");
}

void SqliteStore::Commit()
{
    m_db->exec("COMMIT");
}

void SqliteStore::Run(Statements& cache, const StoreSchema::Table& table, std::string (*sql)(const StoreSchema::Table&),
                      const Row& values)
{
    auto it = cache.find(&table);
    if (it == cache.end())
        it = cache.emplace(&table, std::make_unique<SQLite::Statement>(*m_db, sql(table))).first;
    SQLite::Statement& st = *it->second;
    st.reset();
    st.clearBindings();
    for (size_t i = 0; i < values.size(); ++i)
        Bind(st, static_cast<int>(i + 1), values[i]);
    st.exec();
}

void SqliteStore::Upsert(const StoreSchema::Table& table, Row&& row)
{
    Check(table, row.size(), table.columns.size());
    Run(m_upserts, table, UpsertSql, row);
}

void SqliteStore::Delete(const StoreSchema::Table& table, Row&& key)
{
    Check(table, key.size(), table.keyColumns);
    Run(m_deletes, table, DeleteSql, key);
}

void SqliteStore::Scan(sqlite3* db, std::string_view sql, const std::vector<int64_t>& params,
                       const std::function<void(const Cursor&)>& each)
{
    // Straight from the statement: a start reads millions of values, and SQLiteCpp's column objects
    // each share the statement's pointer.
    struct Columns final : Cursor
    {
        sqlite3_stmt* st = nullptr;
        int64_t Int(int column) const override { return sqlite3_column_int64(st, column); }
        std::string Text(int column) const override
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, column))) : std::string();
        }
    } columns;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &columns.st, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(columns.st, sqlite3_finalize);
    if (rc != SQLITE_OK)
        throw SQLite::Exception(db, rc);
    for (size_t i = 0; i < params.size(); ++i)
        if ((rc = sqlite3_bind_int64(columns.st, static_cast<int>(i + 1), params[i])) != SQLITE_OK)
            throw SQLite::Exception(db, rc);
    while ((rc = sqlite3_step(columns.st)) == SQLITE_ROW)
        each(columns);
    if (rc != SQLITE_DONE)
        throw SQLite::Exception(db, rc);
}

void SqliteStore::Query(std::string_view sql, const std::vector<int64_t>& params,
                        const std::function<void(const Cursor&)>& each)
{
    Scan(m_db->getHandle(), sql, params, each);
}

size_t SqliteStore::ReadsAtOnce() const
{
    return SideBySide::Cores();
}

void SqliteStore::QueryAll(std::vector<Read>& reads)
{
    // Inside a transaction only this connection sees what it wrote. Outside one, and with this
    // server holding the file, every connection reads the same database.
    const size_t threads = sqlite3_get_autocommit(m_db->getHandle()) ? std::min(reads.size(), SideBySide::Cores()) : 1;
    if (threads <= 1)
        return Store::QueryAll(reads);
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> failed(threads);
    SideBySide::Run(threads, [&](size_t t) {
        try {
            SQLite::Database reader(m_path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, 10'000);
            for (size_t i = next++; i < reads.size(); i = next++)
                Scan(reader.getHandle(), reads[i].sql, reads[i].params, reads[i].each);
        } catch (...) {
            failed[t] = std::current_exception();
            next = reads.size();
        }
    });
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
}
