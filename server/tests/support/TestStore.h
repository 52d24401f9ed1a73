#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

// Which store a test binary's games use. ctest runs the binaries that exercise the store once as
// they are (SQLite) and once with ZISHI_TEST_STORE=postgresql, against the throwaway cluster its
// fixture started (scripts/test-postgres), or the one ZISHI_TEST_POSTGRES names.
namespace TestStore {
inline bool Postgres()
{
    const char* s = std::getenv("ZISHI_TEST_STORE");
    return s && std::string(s) == "postgresql";
}

// The connection string of the cluster's maintenance database; empty when there is no cluster.
inline std::string Cluster()
{
    if (const char* c = std::getenv("ZISHI_TEST_POSTGRES"); c && *c)
        return c;
    const char* record = std::getenv("ZISHI_TEST_POSTGRES_RECORD");
    std::string line;
    if (record) {
        std::ifstream in(std::string(record) + "/conninfo");
        std::getline(in, line);
    }
    return line;
}

// One statement on a connection of its own; throws with the server's message.
inline void Exec(const std::string& conninfo, const std::string& sql)
{
    PGconn* c = PQconnectdb(conninfo.c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK)
        error = PQerrorMessage(c);
    else {
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            error = PQerrorMessage(c);
        PQclear(r);
    }
    PQfinish(c);
    if (!error.empty())
        throw std::runtime_error(sql + ": " + error);
}

// A new, empty database on the cluster, dropped when done.
class Database
{
  public:
    explicit Database(std::string cluster) : m_cluster(std::move(cluster))
    {
        static std::atomic<int> serial{0};
        m_name = "zishi_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        Exec(m_cluster, "CREATE DATABASE " + m_name);
    }
    ~Database()
    {
        try {
            Exec(m_cluster, "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& Name() const { return m_name; }
    // The cluster's connection string with this database in it: later keywords win.
    std::string Conninfo() const { return m_cluster + " dbname=" + m_name; }
    std::string Location() const { return "postgresql:" + Conninfo(); }

  private:
    std::string m_cluster;
    std::string m_name;
};

// A store no game has used yet: on SQLite the data folder's own zishi.db, on PostgreSQL a new database.
class Fresh
{
  public:
    Fresh()
    {
        if (Postgres())
            m_db.emplace(Cluster());
    }
    std::string Location() const { return m_db ? m_db->Location() : "sqlite"; }
    const Database* Db() const { return m_db ? &*m_db : nullptr; }

  private:
    std::optional<Database> m_db;
};

// The PostgreSQL run of a binary needs the cluster: without one it is skipped (ctest shows it so,
// by the exit code 77), except under CI, where it fails.
class Environment : public testing::Environment
{
  public:
    void SetUp() override
    {
        if (!Postgres() || !Cluster().empty())
            return;
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") {
            std::fprintf(stderr, "zishi-test: no PostgreSQL cluster for the PostgreSQL run\n");
            std::exit(1);
        }
        std::fprintf(stderr, "zishi-test: no PostgreSQL cluster; this PostgreSQL run is skipped\n");
        std::exit(77);
    }
};
inline const bool EnvironmentAdded = (testing::AddGlobalTestEnvironment(new Environment), true);
} // namespace TestStore
