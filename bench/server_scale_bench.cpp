// How the server's costs grow with the number of players: the lists and searches a player opens,
// timed in process right after a trade (the ranking and the boards answer from snapshots the ticker
// refreshes, so the table also times the boards' refresh, and the ticker's round when nothing fell
// due and nothing changed), a restart, and durable
// Order.createOrder over loopback gRPC with 16 clients, alone and while 2 more clients read the
// ranking (each client a process of its own), at 1,000, 10,000 and 100,000 accounts (one word per 10 accounts).
// usage: server_scale_bench [seconds per gRPC run with a decimal point, default 3.0] [account counts, at least 20...]
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "ProcessClients.h"
#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"
#include "rpc/Views.h"

namespace {
const char* const Host = "127.0.0.152";
using Clock = std::chrono::steady_clock;

const ProcessClients::Accounts Players{"1390", 10'000'000};

ServerConfig Config(const std::string& dir)
{
    ServerConfig cfg;
    cfg.dataDir = dir;
    cfg.claimLimitPerPlayer = 50'000;
    cfg.maxOpenOrdersPerPlayer = 1'000'000;
    cfg.preparingPeriod = std::chrono::milliseconds(0);
    // Sellers with shares and buyers with money enough for every run, so no order is refused.
    cfg.firstIssueSize = 1'000'000;
    cfg.startingBalance = 1'000'000'000'000;
    return cfg;
}

struct World
{
    std::string dir;
    ServerConfig cfg;
    std::unique_ptr<Game> game;
    std::vector<int32_t> ids;
    int32_t word = 0;
    double buildSeconds = 0;

    World(int accounts)
    {
        char pattern[] = "/tmp/zishi-scalebench-XXXXXX";
        dir = mkdtemp(pattern);
        cfg = Config(dir);
        auto t0 = Clock::now();
        game = std::make_unique<Game>(cfg, dir + "/zishi.db");
        DemoWorld::EnsureTopics(*game);
        game->SetBulk(true);
        for (int i = 0; i < accounts; ++i)
            ids.push_back(game->SignIn(Players.Phone(i)));
        auto topics = game->TopicIds(true);
        // Words raising funds, and every 20th listed with its holders, so assets and boards have figures.
        int words = std::max(1, accounts / 10);
        std::vector<int32_t> listed;
        for (int w = 0; w < words; ++w) {
            int32_t id = game->SeedStock(ids[static_cast<size_t>(w % accounts)], "字" + std::to_string(w),
                                         topics[static_cast<size_t>(w) % topics.size()], "", "");
            if (w % 20 == 0)
                listed.push_back(id);
        }
        for (size_t k = 0; k < listed.size(); ++k) {
            for (int h = 0; h < 10; ++h) {
                game->ClaimStock(ids[(k * 10 + static_cast<size_t>(h)) % ids.size()],
                                 Forms::Claim{listed[k], 100, 5000});
            }
            if (k == 0) // the traded word: its sellers subscribe more while it prepares
                for (size_t h = 0; h < 10; ++h)
                    game->ClaimStock(ids[h], Forms::Claim{listed[0], 100, 45'000});
            game->EndPreparing(listed[k]);
        }
        word = listed[0];
        // The first word gets a book with a few levels each side.
        for (int i = 0; i < 40; ++i) {
            game->CreateOrder(i % 2 ? ids[1] : ids[20 % ids.size()],
                              Forms::Order{word, i % 2, i % 2 ? 95 + i % 5 : 101 + i % 5, 10});
        }
        game->SetBulk(false);
        buildSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    ~World()
    {
        game.reset();
        std::filesystem::remove_all(dir);
    }

    // A trade-sized write, so the next read sees a state changed since the last one.
    void Trade(std::mt19937& rng)
    {
        bool sell = rng() & 1;
        Forms::Order f{word, sell ? 0 : 1, 95 + static_cast<int64_t>(rng() % 11), 1};
        game->CreateOrder(sell ? ids[rng() % 10] : ids[10 + rng() % (ids.size() - 10)], f);
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median microseconds of `call`, each call right after a trade.
double Timed(World& w, int rounds, const std::function<void()>& call)
{
    std::mt19937 rng(3);
    std::vector<double> us;
    for (int i = 0; i < rounds; ++i) {
        w.Trade(rng);
        auto t0 = Clock::now();
        call();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Median(us);
}

struct Load
{
    double perSecond = 0;
    double p99Ms = 0;
    double readsPerSecond = 0;
};

// Durable createOrder from `clients` processes while `readers` more read the ranking, with the
// server's ticker running as main runs it (it is what refreshes the ranking).
Load CreateOrders(World& w, int port, int clients, int readers, double seconds)
{
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop) {
            w.game->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    int64_t start = ProcessClients::StartAfterLaunching(clients + readers);
    auto orders = ProcessClients::Launch(Host, port, "createOrder", Players, 0, clients, w.word, start, seconds);
    auto reads = ProcessClients::Launch(Host, port, "getRanking", Players, clients, readers, w.word, start, seconds);
    ProcessClients::Result o = ProcessClients::Collect(orders);
    ProcessClients::Result r = ProcessClients::Collect(reads);
    stop = true;
    ticker.join();
    if (o.failures || o.refused || r.failures)
        std::fprintf(stderr, "createOrder: %lld failed, %lld refused; getRanking: %lld failed\n",
                     static_cast<long long>(o.failures), static_cast<long long>(o.refused),
                     static_cast<long long>(r.failures));
    return Load{o.perSecond, o.p99Ms, r.perSecond};
}
} // namespace

int main(int argc, char** argv)
{
    if (ProcessClients::IsClient(argc, argv))
        return ProcessClients::ClientMain(argv);
    double seconds = 3.0;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue; // flags meant for Google Benchmark programs
        if (std::strchr(argv[i], '.'))
            seconds = std::atof(argv[i]);
        else
            sizes.push_back(std::max(20, std::atoi(argv[i]))); // the trades need ten sellers and some buyers
    }
    if (sizes.empty())
        sizes = {1'000, 10'000, 100'000};

    std::printf("%9s %8s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "accounts", "build s", "ranking", "rank p5",
                "user id", "user nam", "getUser", "board 4", "board 1", "topic 1", "boards", "idle tick");
    std::printf("%9s %8s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s   (median microseconds, each after a trade; boards: "
                "the ticker's refresh of their snapshot; idle tick: a tick with nothing due or changed)\n",
                "", "", "", "", "", "", "", "", "", "", "", "");
    struct Row
    {
        int n;
        double restartMs;
        Load alone, withReaders;
        double queries[5]; // ranking, user by name, getUser, board 4, topic 1
    };
    std::vector<Row> rows;
    for (int n : sizes) {
        World w(n);
        const int rounds = 200;
        int32_t probe = w.ids[w.ids.size() / 2];
        std::string probeName = "词友" + std::to_string(probe);
        // Each as its service answers it: the game's result and the reply made from it.
        double ranking = Timed(w, rounds, [&] {
            pb::UserPage p;
            Views::Fill(w.game->GetRanking({}), &p);
        });
        double rankingPage5 = Timed(w, rounds, [&] {
            pb::UserPage p;
            Views::Fill(w.game->GetRanking(Forms::Page{5, 20}), &p);
        });
        double userById = Timed(w, rounds, [&] {
            pb::UserPage p;
            Views::Fill(w.game->SearchUser(std::to_string(probe), {}), &p);
        });
        double userByName = Timed(w, rounds, [&] {
            pb::UserPage p;
            Views::Fill(w.game->SearchUser(probeName, {}), &p);
        });
        double getUser = Timed(w, rounds, [&] {
            pb::UserDetailInfo u;
            if (auto user = w.game->GetUser(w.ids[0], probe))
                Views::Fill(*user, &u);
        });
        double board4 = Timed(w, rounds, [&] {
            pb::BoardStaticsInfo b;
            Views::Fill(w.game->BoardStatistic(4), &b);
        });
        double board1 = Timed(w, rounds, [&] {
            pb::BoardStaticsInfo b;
            Views::Fill(w.game->BoardStatistic(1), &b);
        });
        double topic1 = Timed(w, rounds, [&] {
            pb::StockBriefPage p;
            Views::Fill(w.game->GetTopicStock(1, -1, {}), &p);
        });
        // Off the request path, but it grows with the words: what each tick after a change costs.
        double boards = Timed(w, 20, [&] { w.game->RefreshBoards(); });
        // The ticker runs five times a second whether or not anything happens, holding the game
        // exclusively while it looks for what fell due: with nothing due that should cost nothing.
        double idleTick = 0;
        {
            w.game->Tick(); // takes in the trades above
            std::vector<double> us;
            for (int i = 0; i < rounds; ++i) {
                auto t0 = Clock::now();
                w.game->Tick();
                us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            idleTick = Median(us);
        }
        std::printf("%9d %8.2f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.0f %9.1f\n", n, w.buildSeconds,
                    ranking, rankingPage5, userById, userByName, getUser, board4, board1, topic1, boards, idleTick);
        std::fflush(stdout);

        Row row{n, 0, {}, {}, {ranking, userByName, getUser, board4, topic1}};
        {
            auto t0 = Clock::now();
            w.game.reset();
            w.game = std::make_unique<Game>(w.cfg, w.dir + "/zishi.db");
            row.restartMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
        Sessions sessions([](const std::string& t) -> std::optional<std::string> { return t.substr(6); });
        RpcServer rpc(*w.game, sessions);
        int port = rpc.Start(Host, 0);
        if (!port) {
            std::fprintf(stderr, "cannot start the server\n");
            return 1;
        }
        row.alone = CreateOrders(w, port, 16, 0, seconds);
        row.withReaders = CreateOrders(w, port, 16, 2, seconds);
        rpc.Stop();
        std::string audit = w.game->Audit();
        if (!audit.empty()) {
            std::fprintf(stderr, "audit: %s\n", audit.c_str());
            return 1;
        }
        rows.push_back(row);
    }
    std::printf("\n%9s %10s %14s %9s %22s %9s %10s %8s\n", "accounts", "restart ms", "createOrder/s", "p99 ms",
                "with 2 ranking readers", "p99 ms", "ranking/s", "ratio");
    for (auto& r : rows)
        std::printf("%9d %10.0f %14.0f %9.2f %22.0f %9.2f %10.0f %7.0f%%\n", r.n, r.restartMs, r.alone.perSecond,
                    r.alone.p99Ms, r.withReaders.perSecond, r.withReaders.p99Ms, r.withReaders.readsPerSecond,
                    100.0 * r.withReaders.perSecond / std::max(1.0, r.alone.perSecond));
    // What the server is meant to keep to, said plainly; figures on a busy machine vary, so this
    // reports instead of failing.
    if (rows.size() >= 2 && rows.front().n <= 1'000 && rows.back().n >= 100'000) {
        const Row& small = rows.front();
        const Row& large = rows.back();
        const char* names[] = {"getRanking", "searchUser", "getUser", "boardStatistic", "getTopicStock"};
        for (int q = 0; q < 5; ++q) {
            double ratio = large.queries[q] / std::max(0.1, small.queries[q]);
            std::printf("%s at %d accounts costs %.1f times what it costs at %d (at most 2): %s\n", names[q], large.n,
                        ratio, small.n, ratio <= 2 ? "met" : "missed");
        }
        std::printf("restart at %d accounts: %.0f ms (under 1000): %s\n", large.n, large.restartMs,
                    large.restartMs < 1000 ? "met" : "missed");
        double share = large.withReaders.perSecond / std::max(1.0, large.alone.perSecond);
        std::printf("createOrder with 2 ranking readers at %d accounts: %.0f %% of the figure without (at least 90): "
                    "%s\n",
                    large.n, 100 * share, share >= 0.9 ? "met" : "missed");
    }
    return 0;
}
