#include "game/StorePostgres.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// pg_try_advisory_lock's key for "this database holds a running game" ("zish").
constexpr int64_t LockKey = 0x7A697368;

struct ResultFree
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

std::string Trimmed(const char* message)
{
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// libpq prints notices on stderr by default; the ones worth a line are warnings (a commit whose wait
// for the synchronous standby was cut short, say), not "relation already exists, skipping".
void OnNotice(void*, const PGresult* r)
{
    const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && std::strcmp(severity, "NOTICE") != 0 && std::strcmp(severity, "INFO") != 0 &&
        std::strcmp(severity, "LOG") != 0 && std::strcmp(severity, "DEBUG") != 0)
        std::fprintf(stderr, "zishi-server: PostgreSQL: %s\n", Trimmed(PQresultErrorMessage(r)).c_str());
}

std::string Param(int64_t v)
{
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

// One column of many rows as a PostgreSQL array literal: {1,2,3} or {"a","b \"c\""}.
class ArrayText
{
  public:
    void Add(const std::variant<int64_t, std::string>& v)
    {
        m_text += m_text.empty() ? '{' : ',';
        if (const int64_t* i = std::get_if<int64_t>(&v)) {
            char buf[24];
            m_text.append(buf, std::to_chars(buf, buf + sizeof buf, *i).ptr);
            return;
        }
        // Inside quotes only the quote and the backslash are special; braces, commas and
        // "NULL" are plain text there.
        m_text += '"';
        for (char c : std::get<std::string>(v)) {
            if (c == '"' || c == '\\')
                m_text += '\\';
            m_text += c;
        }
        m_text += '"';
    }
    std::string Take()
    {
        std::string s = m_text.empty() ? "{}" : std::move(m_text) + "}";
        m_text.clear();
        return s;
    }

  private:
    std::string m_text;
};

const char* ArrayType(StoreSchema::Type t)
{
    return t == StoreSchema::Type::Int ? "bigint[]" : "text[]";
}

std::string UpsertName(const StoreSchema::Table& t)
{
    return std::string("zishi_upsert_") + t.name;
}

std::string DeleteName(const StoreSchema::Table& t)
{
    return std::string("zishi_delete_") + t.name;
}

// "?" to "$1", "$2", ...: the reads are written once for both backends.
std::string Numbered(std::string_view sql)
{
    std::string out;
    int n = 0;
    for (char c : sql)
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    return out;
}
} // namespace

PostgresStore::PostgresStore(const std::string& conninfo, std::chrono::milliseconds connectFor)
    : m_where(Describe(conninfo))
{
    try {
        Connect(conninfo, connectFor);
        TakeLock();
        Migrate();
    } catch (...) {
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

PostgresStore::~PostgresStore()
{
    if (!m_conn)
        return;
    // Unlocked here rather than when the server notices the connection is gone, so a store opened
    // right after this one closed finds the database free.
    if (m_locked && PQstatus(m_conn) == CONNECTION_OK) {
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            Result(PQexec(m_conn, "ROLLBACK"));
        Result(PQexec(m_conn, ("SELECT pg_advisory_unlock(" + Param(LockKey) + ")").c_str()));
    }
    PQfinish(m_conn);
}

std::string PostgresStore::CheckConninfo(const std::string& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (options) {
        PQconninfoFree(options);
        return {};
    }
    std::string why = error ? Trimmed(error) : "cannot read the connection string";
    PQfreemem(error);
    return why;
}

std::string PostgresStore::Describe(const std::string& conninfo)
{
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
    if (!options)
        return "(an unreadable connection string)";
    std::string s;
    for (const char* key : {"host", "hostaddr", "port", "dbname", "user"})
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (o->val && *o->val && std::strcmp(o->keyword, key) == 0)
                s += (s.empty() ? "" : " ") + std::string(key) + "=" + o->val;
    PQconninfoFree(options);
    return s.empty() ? "the default PostgreSQL server" : s;
}

void PostgresStore::Connect(const std::string& conninfo, std::chrono::milliseconds connectFor)
{
    const auto deadline = Clock::now() + connectFor;
    auto nextLine = Clock::now();
    bool waited = false;
    for (;;) {
        // Later entries win, so the connection string may set these itself. Without a connect
        // timeout an unreachable host would hold the whole wait on one attempt.
        const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
        const char* values[] = {"5", "zishi-server", conninfo.c_str(), nullptr};
        m_conn = PQconnectdbParams(keys, values, 1);
        std::string why;
        if (PQstatus(m_conn) == CONNECTION_OK) {
            Result r(PQexec(m_conn, "SELECT pg_is_in_recovery()"));
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
                why = Trimmed(PQerrorMessage(m_conn));
            else if (std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0)
                // A standby takes no writes; after a failover the promoted one will.
                why = "it is a standby in recovery";
            else
                break;
        } else
            why = Trimmed(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        const auto now = Clock::now();
        if (now >= deadline)
            throw std::runtime_error("cannot use PostgreSQL at " + m_where + ": " + why);
        if (now >= nextLine) {
            auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - now).count();
            std::fprintf(stderr, "zishi-server: waiting for PostgreSQL at %s: %s (trying again for up to %llds)\n",
                         m_where.c_str(), why.c_str(), static_cast<long long>(left));
            nextLine = now + std::chrono::seconds(5);
            waited = true;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(250), deadline - now));
    }
    if (waited)
        std::fprintf(stderr, "zishi-server: connected to PostgreSQL at %s\n", m_where.c_str());
    PQsetNoticeReceiver(m_conn, OnNotice, nullptr);
    Result r(PQexec(m_conn, "SELECT current_setting('synchronous_commit')"));
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && std::strcmp(PQgetvalue(r.get(), 0, 0), "off") == 0) {
        // A reply goes out once its commit is durable; with this off, a crash of the database
        // would take back orders the players were told were placed.
        std::fprintf(stderr, "zishi-server: synchronous_commit is off on %s; the game's connection turns it on\n",
                     m_where.c_str());
        Exec("SET synchronous_commit = on");
    }
}

void PostgresStore::Exec(const std::string& sql)
{
    Result r(PQexec(m_conn, sql.c_str()));
    ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("PostgreSQL at " + m_where + ": " + Trimmed(PQerrorMessage(m_conn)));
}

void PostgresStore::TakeLock()
{
    // The game keeps its state in memory: two servers on one database would each overwrite the
    // other's balances. The lock is the session's, so it goes when the server's connection does.
    Result r(PQexec(m_conn, ("SELECT pg_try_advisory_lock(" + Param(LockKey) + ")").c_str()));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error("PostgreSQL at " + m_where + ": " + Trimmed(PQerrorMessage(m_conn)));
    if (std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0) {
        m_locked = true;
        return;
    }
    std::string holder;
    Result who(PQexec(m_conn, ("SELECT a.pid, COALESCE(host(a.client_addr), 'a local socket') FROM pg_locks l JOIN "
                               "pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' AND l.granted AND "
                               "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
                               "l.classid = 0 AND l.objsubid = 1 AND l.objid = " +
                               Param(LockKey))
                                  .c_str()));
    if (PQresultStatus(who.get()) == PGRES_TUPLES_OK && PQntuples(who.get()) > 0)
        holder = std::string(" (its connection: backend ") + PQgetvalue(who.get(), 0, 0) + ", from " +
                 PQgetvalue(who.get(), 0, 1) + ")";
    throw std::runtime_error("the database at " + m_where + " is in use by another server" + holder);
}

int PostgresStore::SchemaVersion()
{
    Result r(PQexec(m_conn, "SELECT COALESCE(MAX(version), -1) FROM schema_version"));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error("PostgreSQL at " + m_where + ": " + Trimmed(PQerrorMessage(m_conn)));
    return std::atoi(PQgetvalue(r.get(), 0, 0));
}

void PostgresStore::Migrate()
{
    // PRAGMA user_version's counterpart; made before the first migration, under the lock.
    Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    int version = SchemaVersion();
    if (version < 0) {
        Exec("INSERT INTO schema_version VALUES (0)");
        version = 0;
    }
    const auto migrations = StoreSchema::Migrations();
    const int latest = LatestSchemaVersion();
    if (version > latest)
        // An older server would misread or overwrite what a newer one wrote.
        throw std::runtime_error("the database at " + m_where + " has schema version " + std::to_string(version) +
                                 ", newer than this server knows (" + std::to_string(latest) +
                                 "); run the newer server or restore a backup made for this one");
    for (; version < latest; ++version) {
        // Each step lands whole or not at all, so a crash mid-upgrade restarts from the last version.
        try {
            Exec("BEGIN");
            Exec(migrations[static_cast<size_t>(version)].postgresql);
            Exec("UPDATE schema_version SET version = " + std::to_string(version + 1));
            Exec("COMMIT");
        } catch (...) {
            Result(PQexec(m_conn, "ROLLBACK"));
            throw;
        }
    }
}

void PostgresStore::Pending::Put(Row&& key, Row&& row, bool isDelete)
{
    auto [it, fresh] = byKey.try_emplace(std::move(key), rows.size());
    if (fresh) {
        rows.push_back(std::move(row));
        deleted.push_back(isDelete);
    } else {
        rows[it->second] = std::move(row);
        deleted[it->second] = isDelete;
    }
}

void PostgresStore::Upsert(const StoreSchema::Table& table, Row&& row)
{
    if (row.size() != table.columns.size())
        throw std::logic_error(std::string("a write of ") + table.name + " has " + std::to_string(row.size()) +
                               " values for " + std::to_string(table.columns.size()) + " columns");
    Row key(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(table.keyColumns));
    m_pending[&table].Put(std::move(key), std::move(row), false);
}

void PostgresStore::Delete(const StoreSchema::Table& table, Row&& key)
{
    if (key.size() != table.keyColumns)
        throw std::logic_error(std::string("a delete of ") + table.name + " has " + std::to_string(key.size()) +
                               " values for a key of " + std::to_string(table.keyColumns));
    Row copy = key;
    m_pending[&table].Put(std::move(copy), std::move(key), true);
}

void PostgresStore::PrepareWrites(const StoreSchema::Table& table)
{
    if (m_prepared.count(&table))
        return;
    // Each column's values travel as one array, so one prepared statement serves any number of rows.
    std::string columns = StoreSchema::ColumnList(table), arrays, keyArrays, keys;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        std::string a = "$" + std::to_string(i + 1) + "::" + ArrayType(table.columns[i].type);
        arrays += (i ? ", " : "") + a;
        if (i < table.keyColumns) {
            keyArrays += (i ? ", " : "") + a;
            keys += (i ? ", " : "") + std::string(table.columns[i].name);
        }
    }
    const std::string upsert = std::string("INSERT INTO ") + table.name + " " + columns + " SELECT * FROM unnest(" +
                               arrays + ") " + StoreSchema::OnConflict(table);
    const std::string remove =
        std::string("DELETE FROM ") + table.name + " WHERE (" + keys + ") IN (SELECT * FROM unnest(" + keyArrays + "))";
    for (auto [name, sql] : {std::pair{UpsertName(table), upsert}, std::pair{DeleteName(table), remove}}) {
        Result r(PQprepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw std::runtime_error("PostgreSQL at " + m_where + ": " + Trimmed(PQerrorMessage(m_conn)));
    }
    m_prepared.insert(&table);
}

void PostgresStore::Begin()
{
    m_pending.clear();
}

void PostgresStore::Commit()
{
    struct Statement
    {
        std::string name;
        std::vector<std::string> params;
    };
    std::vector<Statement> statements;
    for (auto& [table, pending] : m_pending) {
        PrepareWrites(*table);
        std::vector<ArrayText> upserts(table->columns.size()), deletes(table->keyColumns);
        bool anyUpsert = false, anyDelete = false;
        for (size_t r = 0; r < pending.rows.size(); ++r) {
            auto& columns = pending.deleted[r] ? deletes : upserts;
            (pending.deleted[r] ? anyDelete : anyUpsert) = true;
            for (size_t c = 0; c < columns.size(); ++c)
                columns[c].Add(pending.rows[r][c]);
        }
        for (auto [any, name, arrays] : {std::tuple{anyDelete, DeleteName(*table), &deletes},
                                         std::tuple{anyUpsert, UpsertName(*table), &upserts}}) {
            if (!any)
                continue;
            Statement st{name, {}};
            for (auto& a : *arrays)
                st.params.push_back(a.Take());
            statements.push_back(std::move(st));
        }
    }
    m_pending.clear();
    if (statements.empty())
        return;

    // BEGIN, every table's statements and COMMIT go out together and their answers come back
    // together: one round trip a commit, however many tables it touched.
    auto lost = [this](const std::string& what) {
        return std::runtime_error("PostgreSQL at " + m_where + ": " + what);
    };
    if (PQenterPipelineMode(m_conn) != 1)
        throw lost(Trimmed(PQerrorMessage(m_conn)));
    bool sent = PQsendQueryParams(m_conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    for (size_t i = 0; sent && i < statements.size(); ++i) {
        std::vector<const char*> values;
        for (auto& p : statements[i].params)
            values.push_back(p.c_str());
        sent = PQsendQueryPrepared(m_conn, statements[i].name.c_str(), static_cast<int>(values.size()), values.data(),
                                   nullptr, nullptr, 0) == 1;
    }
    sent = sent && PQsendQueryParams(m_conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent = sent && PQpipelineSync(m_conn) == 1;
    if (!sent)
        throw lost(Trimmed(PQerrorMessage(m_conn)));

    std::string error;
    const size_t answers = statements.size() + 2;
    for (size_t i = 0; i < answers; ++i) {
        Result r(PQgetResult(m_conn));
        if (!r)
            throw lost(Trimmed(PQerrorMessage(m_conn)));
        ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_FATAL_ERROR && error.empty())
            error = Trimmed(PQresultErrorMessage(r.get()));
        else if (status != PGRES_COMMAND_OK && error.empty())
            error = std::string("unexpected answer ") + PQresStatus(status);
        else if (i + 1 == answers && error.empty() && std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
            // A transaction that failed answers its COMMIT with ROLLBACK.
            error = std::string("the commit ended in ") + PQcmdStatus(r.get());
        if (PQstatus(m_conn) == CONNECTION_BAD)
            throw lost(error.empty() ? Trimmed(PQerrorMessage(m_conn)) : error);
        Result end(PQgetResult(m_conn)); // each answer ends with a null
    }
    Result sync(PQgetResult(m_conn));
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC)
        throw lost(error.empty() ? Trimmed(PQerrorMessage(m_conn)) : error);
    if (PQexitPipelineMode(m_conn) != 1 && error.empty())
        error = Trimmed(PQerrorMessage(m_conn));
    if (!error.empty())
        throw lost(error);
}

void PostgresStore::Query(std::string_view sql, const std::vector<int64_t>& params,
                          const std::function<void(const Cursor&)>& each)
{
    std::vector<std::string> texts;
    std::vector<const char*> values;
    for (int64_t p : params)
        texts.push_back(Param(p));
    for (auto& t : texts)
        values.push_back(t.c_str());
    Result r(PQexecParams(m_conn, Numbered(sql).c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                          nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error("PostgreSQL at " + m_where + ": " + Trimmed(PQerrorMessage(m_conn)));
    struct Columns final : Cursor
    {
        const PGresult* result;
        int row = 0;
        int64_t Int(int column) const override
        {
            const char* text = PQgetvalue(result, row, column);
            int64_t v = 0;
            std::from_chars(text, text + PQgetlength(result, row, column), v);
            return v;
        }
        std::string Text(int column) const override
        {
            return std::string(PQgetvalue(result, row, column), static_cast<size_t>(PQgetlength(result, row, column)));
        }
    } columns;
    columns.result = r.get();
    for (int n = PQntuples(r.get()); columns.row < n; ++columns.row)
        each(columns);
}
