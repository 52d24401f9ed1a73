#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/Store.h"

struct pg_conn;

// A PostgreSQL database through libpq, for a game that outgrows one machine's disk. One
// connection, held for the process's life; it holds the database's advisory lock, so a second
// server on the same database refuses to start. A transaction's writes are kept per table, the
// last write of a row replacing earlier ones, and Commit sends them as one multi-row upsert (and
// one delete) per table, all in one round trip.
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

    void Connect(const std::string& conninfo, std::chrono::milliseconds connectFor);
    void TakeLock();
    void Migrate();
    void Exec(const std::string& sql);
    void PrepareWrites(const StoreSchema::Table& table);

    pg_conn* m_conn = nullptr;
    std::string m_where; // Describe() of the connection string
    bool m_locked = false;
    std::map<const StoreSchema::Table*, Pending> m_pending;
    std::set<const StoreSchema::Table*> m_prepared;
};
