#pragma once

#include <map>
#include <memory>
#include <string>

#include "game/Store.h"

struct sqlite3;
namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

// zishi.db: WAL, synchronous=FULL, every statement prepared once and bound, held by one server at a
// time (zishi.db.lock). Writes run as they come, inside the transaction Begin opened.
class SqliteStore final : public Store
{
  public:
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;

    int SchemaVersion() override;
    void Begin() override;
    void Commit() override;

  protected:
    void Upsert(const StoreSchema::Table& table, Row&& row) override;
    void Delete(const StoreSchema::Table& table, Row&& key) override;
    void Query(std::string_view sql, const std::vector<int64_t>& params,
               const std::function<void(const Cursor&)>& each) override;
    void QueryAll(std::vector<Read>& reads) override;
    size_t ReadsAtOnce() const override;

  private:
    using Statements = std::map<const StoreSchema::Table*, std::unique_ptr<SQLite::Statement>>;
    void Migrate();
    static void Scan(sqlite3* db, std::string_view sql, const std::vector<int64_t>& params,
                     const std::function<void(const Cursor&)>& each);
    // Runs the table's statement, prepared the first time from sql(table), with these values bound.
    void Run(Statements& cache, const StoreSchema::Table& table, std::string (*sql)(const StoreSchema::Table&),
             const Row& values);

    std::string m_path;
    std::unique_ptr<SQLite::Database> m_db;
    int m_lockFd = -1;
    Statements m_upserts, m_deletes;
};
