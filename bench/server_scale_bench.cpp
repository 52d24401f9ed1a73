// What the server costs as players grow, with the same market in every world: 100,000 words, a
// thousand active traders, a hundred traded words (one of them held by every trader) and two
// holdings of other words for every account, at 1,000, 10,000, 100,000 and 1,000,000 accounts. Each
// world is written straight into zishi.db in one transaction and opened as a restart would open it.
// Then, as players pay for it: the ticker's CPU while orders come in at 10 and at 1,000 a second
// (in process, with the ticker running as main runs it), searchUser with a keyword in every name and
// with a rare one, the ranking's first and a deep page, getUser, the boards, and durable
// Order.createOrder over loopback gRPC with 16 clients, alone and beside 2 ranking readers (each
// client a process of its own), and the median of three restarts after the trading.
// usage: server_scale_bench [seconds per timed run with a decimal point, default 3.0] [account counts, at least
// 1000...]
#include <grpcpp/grpcpp.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "ProcessClients.h"
#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "game/StoreSqlite.h"
#include "main.grpc.pb.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"
#include "rpc/Views.h"

namespace {
const char* const Host = "127.0.0.152";
using Clock = std::chrono::steady_clock;

const ProcessClients::Accounts Players{"1390", 10'000'000};
constexpr int32_t Words = 100'000;
constexpr int32_t Traders = 1'000;   // accounts 1..1000 trade; the rest only hold
constexpr int32_t TradedWords = 100; // the first hundred listed words
constexpr int32_t HoldersEach = 50;  // traders holding each traded word
constexpr int64_t Balance = 1'000'000'000'000;

ServerConfig Config(const std::string& dir)
{
    ServerConfig cfg;
    cfg.dataDir = dir;
    cfg.maxOpenOrdersPerPlayer = 1'000'000;
    return cfg;
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double RssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

bool Listed(int32_t word)
{
    return word % 10 != 0; // every tenth word is still raising funds
}

struct World
{
    std::string dir;
    ServerConfig cfg;
    std::unique_ptr<Game> game;
    int32_t accounts = 0;
    std::vector<int32_t> traded;                 // the popular word first
    std::vector<std::vector<int32_t>> holdersOf; // of each traded word
    double seedSeconds = 0, openMs = 0, rssMb = 0;

    explicit World(int32_t n) : accounts(n)
    {
        char pattern[] = "/tmp/zishi-scalebench-XXXXXX";
        dir = mkdtemp(pattern);
        cfg = Config(dir);
        auto t0 = Clock::now();
        std::vector<int32_t> topics;
        {
            Game empty(cfg, Db()); // the schema and the topics, as a first start makes them
            DemoWorld::EnsureTopics(empty);
            topics = empty.TopicIds(true);
        }
        Seed(topics);
        seedSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        openMs = Open();
        rssMb = RssMb();
    }
    ~World()
    {
        game.reset();
        std::filesystem::remove_all(dir);
    }
    std::string Db() const { return dir + "/zishi.db"; }

    // What a restart waits for: the game read back from zishi.db (the old one is gone first, as
    // it is when the process restarts).
    double Open()
    {
        game.reset();
        auto t0 = Clock::now();
        game = std::make_unique<Game>(cfg, Db());
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }

    void Seed(const std::vector<int32_t>& topics)
    {
        const int64_t now = GameClock::SystemNowMs();
        const int64_t today = GameClock(cfg.dayLength).Today();
        std::vector<int64_t> issued(Words + 1, 0);
        std::vector<Model::Holding> holdings;
        auto hold = [&](int32_t account, int32_t word, int64_t shares) {
            holdings.push_back(Model::Holding{account, word, shares, 0, shares * cfg.claimPrice});
            issued[static_cast<size_t>(word)] += shares;
        };
        const int32_t traders = std::min(accounts, Traders);
        for (int32_t w = 1; static_cast<int32_t>(traded.size()) < TradedWords; ++w)
            if (Listed(w))
                traded.push_back(w);
        holdersOf.resize(traded.size());
        // The popular word: every trader holds it, and the ten gRPC sellers hold plenty.
        for (int32_t a = 1; a <= traders; ++a) {
            hold(a, traded[0], a <= 10 ? 10'000'000 : 1'000);
            holdersOf[0].push_back(a);
        }
        for (size_t t = 1; t < traded.size(); ++t)
            for (int32_t k = 0; k < HoldersEach; ++k) {
                int32_t a =
                    1 + static_cast<int32_t>((t * 131 + static_cast<size_t>(k) * 17) % static_cast<size_t>(traders));
                if (std::find(holdersOf[t].begin(), holdersOf[t].end(), a) != holdersOf[t].end())
                    continue;
                hold(a, traded[t], 1'000);
                holdersOf[t].push_back(a);
            }
        // Everyone holds two more words, away from the traded ones.
        const int32_t firstQuiet = traded.back() + 1;
        std::mt19937 rng(7);
        for (int32_t a = 1; a <= accounts; ++a)
            for (int32_t k = 0; k < 2; ++k) {
                int32_t w = firstQuiet + static_cast<int32_t>(rng() % static_cast<unsigned>(Words - firstQuiet + 1));
                if (!Listed(w))
                    ++w;
                if (w > Words || (k == 1 && holdings.back().accountId == a && holdings.back().stockId == w))
                    continue;
                hold(a, w, 100);
            }

        SqliteStore store(Db());
        store.Begin();
        int64_t removed = 0;
        for (const Model::Holding& h : holdings)
            removed += h.cost; // what the shares were subscribed at left the economy
        for (int32_t a = 1; a <= accounts; ++a)
            store.SaveAccount(
                Model::Account{a, Players.Phone(a - 1), "词友" + std::to_string(a), Balance, 0, INT64_MIN, now});
        for (int32_t w = 1; w <= Words; ++w) {
            Model::Stock s;
            s.id = w;
            s.name = "字" + std::to_string(w);
            s.ownerId = 1 + (w - 1) % accounts;
            s.topicId = topics[static_cast<size_t>(w) % topics.size()];
            s.createdMs = now;
            s.phaseMs = now;
            s.issueBase = cfg.claimPrice;
            if (Listed(w)) {
                s.status = Model::Listed;
                // The traded words at the claim price, the others spread around it.
                s.price = w <= traded.back() ? cfg.claimPrice : 80 + w % 41;
                s.prevClose = s.price;
                s.issued = issued[static_cast<size_t>(w)];
            } else {
                s.status = Model::Collecting;
                s.price = s.prevClose = cfg.claimPrice;
            }
            store.SaveStock(s);
        }
        for (const Model::Holding& h : holdings)
            store.SaveHolding(h);
        store.SetMeta("granted", Balance * accounts + removed);
        store.SetMeta("removed", removed);
        store.SetMeta("day", today);
        store.Commit();
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// An order on a traded word by a trader: buyers anyone, sellers its holders.
struct Orders
{
    World& w;
    std::mt19937 rng{3};
    Forms::Order Next(int32_t& who)
    {
        size_t t = rng() % 5 == 0 ? 0 : rng() % w.traded.size();
        bool sell = rng() & 1;
        const auto& holders = w.holdersOf[t];
        who = sell ? holders[rng() % holders.size()] : 1 + static_cast<int32_t>(rng() % std::min(w.accounts, Traders));
        return Forms::Order{w.traded[t], sell ? 0 : 1, 95 + static_cast<int64_t>(rng() % 11),
                            1 + static_cast<int64_t>(rng() % 3)};
    }
};

// Median microseconds of `call`, each call right after a trade handed in.
double Timed(World& w, int rounds, const std::function<void()>& call)
{
    Orders orders{w};
    std::vector<double> us;
    for (int i = 0; i < rounds; ++i) {
        int32_t who = 0;
        Forms::Order f = orders.Next(who);
        w.game->CreateOrder(who, f, [](int32_t) {});
        auto t0 = Clock::now();
        call();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Median(us);
}

// The ticker's own CPU time per second of real time while orders come in at `rate` a second,
// ticking every 200 ms as main does.
double TickerCpuMsPerSecond(World& w, int rate, double seconds)
{
    w.game->Tick(); // takes in what came before
    std::atomic<bool> stop{false};
    std::atomic<int64_t> answered{0};
    double cpu = 0;
    std::thread ticker([&] {
        double c0 = CpuSeconds();
        while (!stop) {
            w.game->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        cpu = CpuSeconds() - c0;
    });
    Orders orders{w};
    auto t0 = Clock::now();
    auto end = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int64_t sent = 0;
    for (auto next = t0; next < end; next += std::chrono::microseconds(1'000'000 / rate)) {
        std::this_thread::sleep_until(next);
        int32_t who = 0;
        Forms::Order f = orders.Next(who);
        w.game->CreateOrder(who, f, [&](int32_t) { ++answered; });
        ++sent;
    }
    auto elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    stop = true;
    ticker.join();
    while (answered < sent)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1000 * cpu / elapsed;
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
    auto orders = ProcessClients::Launch(Host, port, "createOrder", Players, 0, clients, w.traded[0], start, seconds);
    auto reads =
        ProcessClients::Launch(Host, port, "getRanking", Players, clients, readers, w.traded[0], start, seconds);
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

// What the targets compare between the smallest and the largest world.
struct Row
{
    int n = 0;
    double tick10 = 0, tick1000 = 0;
    double userCommon = 0, userRare = 0, ranking = 0, rankingDeep = 0;
    double openMs = 0, restartMs = 0;
    Load alone, withReaders;
};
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
            sizes.push_back(std::max(Traders, std::atoi(argv[i])));
    }
    if (sizes.empty())
        sizes = {1'000, 10'000, 100'000, 1'000'000};

    std::printf("%9s %7s %7s %6s | %8s %8s | %8s %8s %8s | %8s %8s %8s | %8s %8s %8s %8s\n", "accounts", "seed s",
                "open ms", "RSS MB", "tick 10", "tick 1k", "user all", "user one", "user 5", "rank p0", "rank mid",
                "getUser", "board 4", "topic 4", "boards", "idle");
    std::printf("%9s %7s %7s %6s | %17s | %26s | %26s | %35s\n", "", "", "", "", "ticker CPU ms/s", "searchUser us",
                "ranking us", "boards us (refresh, idle tick)");
    std::vector<Row> rows;
    for (int n : sizes) {
        World w(n);
        Row row;
        row.n = n;
        row.openMs = w.openMs;
        row.tick10 = TickerCpuMsPerSecond(w, 10, seconds);
        row.tick1000 = TickerCpuMsPerSecond(w, 1000, seconds);
        w.game->Tick();

        const int rounds = 200;
        const int32_t probe = n / 2;
        // Each as its service answers it: the game's result and the reply made from it.
        auto userPage = [&](const std::string& key) {
            return Timed(w, rounds, [&] {
                pb::UserPage p;
                Views::Fill(w.game->SearchUser(key, {}), &p);
            });
        };
        row.userCommon = userPage("词友");                   // every name
        row.userRare = userPage("词友" + std::to_string(n)); // one name
        double userDigit = userPage("5");
        row.ranking = Timed(w, rounds, [&] {
            pb::UserPage p;
            Views::Fill(w.game->GetRanking({}), &p);
        });
        row.rankingDeep = Timed(w, rounds, [&] {
            pb::UserPage p;
            Views::Fill(w.game->GetRanking(Forms::Page{n / 2 / 20, 20}), &p);
        });
        double getUser = Timed(w, rounds, [&] {
            pb::UserDetailInfo u;
            if (auto user = w.game->GetUser(1, probe))
                Views::Fill(*user, &u);
        });
        double board4 = Timed(w, rounds, [&] {
            pb::BoardStaticsInfo b;
            Views::Fill(w.game->BoardStatistic(4), &b);
        });
        double topic4 = Timed(w, rounds, [&] {
            pb::StockBriefPage p;
            Views::Fill(w.game->GetTopicStock(4, -1, {}), &p);
        });
        // Off the request path: what the boards' refresh costs after a fill moved a word, and a
        // tick with nothing due and nothing changed.
        double boards = 0;
        {
            std::vector<double> us;
            for (int i = 0; i < 50; ++i) {
                size_t t = static_cast<size_t>(i) % w.traded.size();
                int64_t price = 95 + i % 11;
                w.game->CreateOrder(w.holdersOf[t][0], Forms::Order{w.traded[t], 0, price, 1});
                w.game->CreateOrder(Traders, Forms::Order{w.traded[t], 1, price, 1});
                auto t0 = Clock::now();
                w.game->RefreshBoards();
                us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            boards = Median(us);
        }
        double idle = 0;
        {
            w.game->Tick();
            std::vector<double> us;
            for (int i = 0; i < rounds; ++i) {
                auto t0 = Clock::now();
                w.game->Tick();
                us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            idle = Median(us);
        }
        std::printf("%9d %7.1f %7.0f %6.0f | %8.2f %8.2f | %8.1f %8.1f %8.1f | %8.1f %8.1f %8.1f | %8.1f %8.1f %8.1f "
                    "%8.1f\n",
                    n, w.seedSeconds, w.openMs, w.rssMb, row.tick10, row.tick1000, row.userCommon, row.userRare,
                    userDigit, row.ranking, row.rankingDeep, getUser, board4, topic4, boards, idle);
        std::fflush(stdout);

        {
            std::vector<double> restarts;
            for (int i = 0; i < 3; ++i)
                restarts.push_back(w.Open());
            row.restartMs = Median(restarts);
        }
        Sessions sessions([](const std::string& t) -> std::optional<std::string> { return t.substr(6); });
        RpcServer rpc(*w.game, sessions);
        int port = rpc.Start(Host, 0);
        if (!port) {
            std::fprintf(stderr, "cannot start the server\n");
            return 1;
        }
        // The disk's fsyncs set this figure and vary from run to run: the median of three.
        std::vector<Load> runs;
        for (int i = 0; i < 3; ++i)
            runs.push_back(CreateOrders(w, port, 16, 0, seconds));
        std::sort(runs.begin(), runs.end(), [](const Load& a, const Load& b) { return a.perSecond < b.perSecond; });
        row.alone = runs[1];
        row.withReaders = CreateOrders(w, port, 16, 2, seconds);
        rpc.Stop();
        std::string audit = w.game->Audit();
        if (!audit.empty()) {
            std::fprintf(stderr, "audit: %s\n", audit.c_str());
            return 1;
        }
        rows.push_back(row);
    }
    std::printf("\n%9s %10s %14s %9s %22s %9s %10s\n", "accounts", "restart ms", "createOrder/s", "p99 ms",
                "with 2 ranking readers", "p99 ms", "ranking/s");
    for (auto& r : rows)
        std::printf("%9d %10.0f %14.0f %9.2f %22.0f %9.2f %10.0f\n", r.n, r.restartMs, r.alone.perSecond, r.alone.p99Ms,
                    r.withReaders.perSecond, r.withReaders.p99Ms, r.withReaders.readsPerSecond);

    // What the server is meant to keep to, said plainly; figures on a busy machine vary, so this
    // reports instead of failing.
    if (rows.size() >= 2 && rows.front().n <= 1'000 && rows.back().n >= 1'000'000) {
        const Row& small = rows.front();
        const Row& large = rows.back();
        struct Figure
        {
            const char* name;
            double small, large;
        } costs[] = {
            {"the ticker's CPU with 10 orders a second", small.tick10, large.tick10},
            {"the ticker's CPU with 1,000 orders a second", small.tick1000, large.tick1000},
            {"searchUser with a keyword in every name", small.userCommon, large.userCommon},
            {"searchUser with a keyword in one name", small.userRare, large.userRare},
            {"getRanking's first page", small.ranking, large.ranking},
            {"getRanking's middle page", small.rankingDeep, large.rankingDeep},
            // Throughput: the time an order takes, as the inverse of how many go through.
            {"createOrder's time per order", 1 / std::max(1.0, small.alone.perSecond),
             1 / std::max(1.0, large.alone.perSecond)},
        };
        for (const Figure& f : costs) {
            double ratio = f.large / std::max(1e-9, f.small);
            std::printf("%s at %d accounts costs %.2f times what it costs at %d (at most 2): %s\n", f.name, large.n,
                        ratio, small.n, ratio <= 2 ? "met" : "missed");
        }
        std::printf("restart at %d accounts: %.0f ms, the median of three (under 3000): %s\n", large.n, large.restartMs,
                    large.restartMs < 3000 ? "met" : "missed");
        std::printf("the ticker with 1,000 orders a second at %d accounts: %.1f %% of one core (under 5): %s\n",
                    large.n, large.tick1000 / 10, large.tick1000 < 50 ? "met" : "missed");
        double share = large.withReaders.perSecond / std::max(1.0, large.alone.perSecond);
        std::printf("createOrder with 2 ranking readers at %d accounts: %.0f %% of the figure without (at least 90): "
                    "%s\n",
                    large.n, 100 * share, share >= 0.9 ? "met" : "missed");
    }
    return 0;
}
