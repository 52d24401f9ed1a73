// What each store costs the players: durable Order.createOrder over loopback gRPC with 16 and 64
// clients (each a process of its own with one call in flight), and a restart, at 100,000 accounts
// (one word per ten accounts), on SQLite and on PostgreSQL in the same run, the two worlds side by
// side and their runs interleaved, so both see the same machine. PostgreSQL is a durable cluster
// of the run's own on the same disk (fsync and synchronous commits on), or the one
// ZISHI_BENCH_POSTGRES names (a connection string; the bench makes and drops a database in it).
// usage: server_store_bench [seconds per run with a decimal point, default 3.0] [accounts, default 100000]
#include <grpcpp/grpcpp.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "ProcessClients.h"
#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"

namespace {
const char* const Host = "127.0.0.232";
using Clock = std::chrono::steady_clock;
const ProcessClients::Accounts Players{"1390", 10'000'000};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool Exec(const std::string& conninfo, const std::string& sql)
{
    PGconn* c = PQconnectdb(conninfo.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        std::fprintf(stderr, "%s: %s", sql.c_str(), PQerrorMessage(c));
    PQclear(r);
    PQfinish(c);
    return ok;
}

int Script(const std::vector<std::string>& args)
{
    std::string script = std::string(ZISHI_SOURCE_DIR) + "/scripts/test-postgres";
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{script.data()};
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(script.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The run's PostgreSQL: its own durable cluster, or the one named, with a database for the bench.
class Postgres
{
  public:
    Postgres()
    {
        if (const char* given = std::getenv("ZISHI_BENCH_POSTGRES"); given && *given)
            m_server = given;
        else {
            char pattern[] = "/tmp/zishi-storebench-pg-XXXXXX";
            m_dir = mkdtemp(pattern);
            chmod(m_dir.c_str(), 0711); // the cluster's owner passes through when run as root
            if (Script({"start", m_dir + "/cluster", "--durable", "--until", std::to_string(getpid())}) != 0)
                return;
            m_server = "host=" + m_dir + "/cluster port=5432 user=zishi dbname=postgres";
        }
        m_name = "zishi_bench_" + std::to_string(getpid());
        if (!Exec(m_server, "CREATE DATABASE " + m_name))
            m_server.clear();
    }
    ~Postgres()
    {
        if (!m_server.empty())
            Exec(m_server, "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        if (!m_dir.empty()) {
            Script({"stop", m_dir + "/cluster"});
            std::filesystem::remove_all(m_dir);
        }
    }
    bool Ready() const { return !m_server.empty(); }
    std::string Location() const { return "postgresql:" + m_server + " dbname=" + m_name; }

  private:
    std::string m_dir, m_server, m_name;
};

ServerConfig Config(const std::string& dir, const std::string& store)
{
    ServerConfig cfg;
    cfg.dataDir = dir;
    cfg.store = store;
    cfg.claimLimitPerPlayer = 50'000;
    cfg.maxOpenOrdersPerPlayer = 1'000'000;
    cfg.preparingPeriod = std::chrono::milliseconds(0);
    // Sellers with shares and buyers with money enough for every run, so no order is refused.
    cfg.firstIssueSize = 1'000'000;
    cfg.startingBalance = 1'000'000'000'000;
    return cfg;
}

// Accounts, a word per ten of them and every twentieth word listed with holders; the first listed
// word has ten sellers with shares to spare and a few levels on each side of its book.
struct World
{
    std::string name, dir;
    ServerConfig cfg;
    std::unique_ptr<Game> game;
    std::unique_ptr<RpcServer> rpc;
    Sessions sessions{[](const std::string& t) -> std::optional<std::string> { return t.substr(6); }};
    int port = 0;
    int32_t word = 0;
    double buildSeconds = 0;

    World(std::string backend, const std::string& store, int accounts) : name(std::move(backend))
    {
        char pattern[] = "/tmp/zishi-storebench-XXXXXX";
        dir = mkdtemp(pattern);
        cfg = Config(dir, store);
        auto t0 = Clock::now();
        game = std::make_unique<Game>(cfg, dir + "/zishi.db");
        DemoWorld::EnsureTopics(*game);
        game->SetBulk(true);
        std::vector<int32_t> ids;
        for (int i = 0; i < accounts; ++i)
            ids.push_back(game->SignIn(Players.Phone(i)));
        auto topics = game->TopicIds(true);
        std::vector<int32_t> listed;
        for (int w = 0; w < std::max(1, accounts / 10); ++w) {
            int32_t id = game->SeedStock(ids[static_cast<size_t>(w % accounts)], "字" + std::to_string(w),
                                         topics[static_cast<size_t>(w) % topics.size()], "", "");
            if (w % 20 == 0)
                listed.push_back(id);
        }
        for (size_t k = 0; k < listed.size(); ++k) {
            for (size_t h = 0; h < 10; ++h)
                game->ClaimStock(ids[(k * 10 + h) % ids.size()], Forms::Claim{listed[k], 100, 5000});
            if (k == 0)
                for (size_t h = 0; h < 10; ++h)
                    game->ClaimStock(ids[h], Forms::Claim{listed[0], 100, 45'000});
            game->EndPreparing(listed[k]);
        }
        word = listed[0];
        for (int i = 0; i < 40; ++i)
            game->CreateOrder(i % 2 ? ids[1] : ids[20 % ids.size()],
                              Forms::Order{word, i % 2, i % 2 ? 95 + i % 5 : 101 + i % 5, 10});
        game->SetBulk(false);
        buildSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    ~World()
    {
        Stop();
        game.reset();
        std::filesystem::remove_all(dir);
    }

    // Milliseconds from closing the game to a game rebuilt from its store.
    double Restart()
    {
        Stop();
        game.reset();
        auto t0 = Clock::now();
        game = std::make_unique<Game>(cfg, dir + "/zishi.db");
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }

    bool Serve()
    {
        rpc = std::make_unique<RpcServer>(*game, sessions);
        port = rpc->Start(Host, 0);
        return port != 0;
    }
    void Stop()
    {
        if (rpc)
            rpc->Stop();
        rpc.reset();
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (ProcessClients::IsClient(argc, argv))
        return ProcessClients::ClientMain(argv);
    double seconds = 3.0;
    int accounts = 100'000;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue; // flags meant for Google Benchmark programs
        if (std::strchr(argv[i], '.'))
            seconds = std::atof(argv[i]);
        else
            accounts = std::max(100, std::atoi(argv[i]));
    }
    Postgres pg;
    if (!pg.Ready()) {
        std::fprintf(stderr, "server_store_bench: no PostgreSQL to measure (scripts/install-deps installs it)\n");
        return 1;
    }
    std::vector<std::unique_ptr<World>> worlds;
    worlds.push_back(std::make_unique<World>("sqlite", "sqlite", accounts));
    worlds.push_back(std::make_unique<World>("postgresql", pg.Location(), accounts));

    const int rounds = 3;
    const int clientCounts[] = {16, 64};
    std::map<std::string, std::vector<double>> restartMs;
    std::map<std::pair<std::string, int>, std::vector<double>> perSecond, p99;
    for (int round = 0; round < rounds; ++round)
        for (auto& w : worlds)
            restartMs[w->name].push_back(w->Restart());
    for (auto& w : worlds)
        if (!w->Serve()) {
            std::fprintf(stderr, "cannot start the %s server\n", w->name.c_str());
            return 1;
        }
    for (int round = 0; round < rounds; ++round)
        for (int clients : clientCounts)
            for (auto& w : worlds) {
                auto r = ProcessClients::Run(Host, w->port, "createOrder", Players, clients, w->word, seconds);
                if (r.failures || r.refused)
                    std::fprintf(stderr, "%s, %d clients: %lld failed, %lld refused\n", w->name.c_str(), clients,
                                 static_cast<long long>(r.failures), static_cast<long long>(r.refused));
                perSecond[{w->name, clients}].push_back(r.perSecond);
                p99[{w->name, clients}].push_back(r.p99Ms);
            }
    for (auto& w : worlds) {
        w->Stop();
        if (std::string audit = w->game->Audit(); !audit.empty()) {
            std::fprintf(stderr, "%s audit: %s\n", w->name.c_str(), audit.c_str());
            return 1;
        }
    }

    std::printf("%d accounts, %d rounds of %.1f s per backend and client count, medians\n", accounts, rounds, seconds);
    std::printf("%-11s %8s %11s %15s %9s %15s %9s\n", "store", "build s", "restart ms", "16 clients /s", "p99 ms",
                "64 clients /s", "p99 ms");
    for (auto& w : worlds)
        std::printf("%-11s %8.1f %11.0f %15.0f %9.2f %15.0f %9.2f\n", w->name.c_str(), w->buildSeconds,
                    Median(restartMs[w->name]), Median(perSecond[{w->name, 16}]), Median(p99[{w->name, 16}]),
                    Median(perSecond[{w->name, 64}]), Median(p99[{w->name, 64}]));
    // What the PostgreSQL store is meant to keep to, said plainly; figures on a busy machine vary,
    // so this reports instead of failing.
    const double targets[] = {0.5, 0.8};
    for (size_t i = 0; i < std::size(clientCounts); ++i) {
        int n = clientCounts[i];
        double ratio = Median(perSecond[{"postgresql", n}]) / std::max(1.0, Median(perSecond[{"sqlite", n}]));
        std::printf("createOrder with %d clients on PostgreSQL: %.2f x SQLite (at least %.1f): %s\n", n, ratio,
                    targets[i], ratio >= targets[i] ? "met" : "missed");
    }
    for (auto& w : worlds) {
        double ms = Median(restartMs[w->name]);
        std::printf("restart at %d accounts from %s: %.0f ms (at most 2000): %s\n", accounts, w->name.c_str(), ms,
                    ms <= 2000 ? "met" : "missed");
    }
    return 0;
}
