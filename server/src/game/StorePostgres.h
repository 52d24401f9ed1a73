#pragma once

#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/Store.h"

struct pg_conn;

// A PostgreSQL database through libpq, for a game that outgrows one machine's disk. Two sessions,
// held for the process's life: the first holds the database's advisory lock, so a second server on
// the same database refuses to start, and reads the snapshot; transactions take turns on them so
// one can be written while the one before commits. A transaction's writes are kept per table, the
// last write of a row replacing earlier ones, and go out as one multi-row upsert (and one delete)
// per table, all in one round trip.
class PostgresStore final : public Store
{
  public:
    // Waits up to connectFor for a database that cannot be reached yet or is a standby still in
    // recovery, saying so on stderr; then takes the lock and migrates.
    PostgresStore(const std::string& conninfo, std::chrono::milliseconds connectFor);
    ~PostgresStore() override;

    // Empty when libpq can read the connection string, else its reason.
    static std::string CheckConninfo(const std::string& conninfo);
    // The host, port, database and user a connection string names, for log lines: never its password.
    static std::string Describe(const std::string& conninfo);

    int SchemaVersion() override;
    void Begin() override;
    void Commit() override;
    bool Overlaps() const override { return true; }
    void Send(const std::function<void()>& previousLanded) override;
    void Drain() override;

  protected:
    void Upsert(const StoreSchema::Table& table, Row&& row) override;
    void Delete(const StoreSchema::Table& table, Row&& key) override;
    void Query(std::string_view sql, const std::vector<int64_t>& params,
               const std::function<void(const Cursor&)>& each) override;

  private:
    // One table's writes of the open transaction, one entry per key.
    struct Pending
    {
        std::vector<Row> rows; // a whole row, or the key alone when deleted
        std::vector<bool> deleted;
        std::map<Row, size_t> byKey;
        void Put(Row&& key, Row&& row, bool isDelete);
    };

    struct Session
    {
        pg_conn* conn = nullptr;
        std::set<const StoreSchema::Table*> prepared;
    };
    struct Statement
    {
        const StoreSchema::Table* table;
        std::string name;
        std::vector<std::string> params; // one array per column
    };

    void Connect(const std::string& conninfo, std::chrono::milliseconds connectFor);
    void ConnectSecond(const std::string& conninfo);
    void Setup(pg_conn* conn, bool say);
    void TakeLock();
    void Migrate();
    void Exec(const std::string& sql);
    void PrepareWrites(Session& session, const StoreSchema::Table& table);
    std::vector<Statement> TakeStatements();
    // BEGIN and the statements, and COMMIT if asked, then the pipeline's sync.
    void SendWrites(pg_conn* conn, const std::vector<Statement>& statements, bool commit);
    // Reads `answers` answers, the last a COMMIT's if `commit`, then the sync if `sync`; throws with
    // the first error.
    void ReadAnswers(pg_conn* conn, size_t answers, bool commit, bool sync);
    std::runtime_error Lost(pg_conn* conn, const std::string& error) const;

    pg_conn* m_conn = nullptr; // the first session's: the lock, the migrations, the reads
    Session m_sessions[2];
    Session* m_inFlight = nullptr; // the session whose COMMIT has not answered yet
    size_t m_inFlightWrites = 0;   // answers it owes before its COMMIT's
    std::string m_where;           // Describe() of the connection string
    bool m_locked = false;
    std::map<const StoreSchema::Table*, Pending> m_pending;
};
