#include "game/StoreSqlite.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "config/DataFolder.h"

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

SqliteStore::SqliteStore(const std::string& path)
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
        m_db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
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

void SqliteStore::Query(std::string_view sql, const std::vector<int64_t>& params,
                        const std::function<void(const Cursor&)>& each)
{
    struct Columns final : Cursor
    {
        SQLite::Statement& q;
        explicit Columns(SQLite::Statement& st) : q(st) {}
        int64_t Int(int column) const override { return q.getColumn(column).getInt64(); }
        std::string Text(int column) const override { return q.getColumn(column).getString(); }
    };
    SQLite::Statement q(*m_db, std::string(sql));
    for (size_t i = 0; i < params.size(); ++i)
        q.bind(static_cast<int>(i + 1), params[i]);
    Columns columns(q);
    while (q.executeStep())
        each(columns);
}
