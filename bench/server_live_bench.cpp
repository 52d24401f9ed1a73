// The live market under load: 1,000 streams (in processes of their own, a hundred connections each)
// watching 200 listed words, half of them on a word's page, half on a list of ten rows, while bots
// trade 1,000 orders a second over all the words.
// Figures: from a trade's commit to its update arriving at a watcher (p50 and p99; target p99 at most
// 100 ms), the server's CPU per update delivered (beside the same trading with the streams idle), and
// durable createOrder throughput with the streams watching as a ratio to the same run with them idle
// (target at least 0.9).
// usage: server_live_bench [seconds per run, default 3]
#include <grpcpp/grpcpp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ProcessClients.h"
#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "market_ext.grpc.pb.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"

namespace {
namespace ext = zishi::ext::v1;
using Clock = std::chrono::steady_clock;
const char* const Host = "127.0.0.169";
constexpr int Words = 200;
constexpr int Watchers = 1000;
constexpr int WatchersPerProcess = 100;
constexpr int RowsPerWatcher = 10;
constexpr int Traders = 16;
constexpr int PacedTraders = 8;
constexpr int Rounds = 3;
constexpr double OrdersPerSecond = 1000;
const ProcessClients::Accounts TraderAccounts{"1350000", 1000};
const ProcessClients::Accounts WatcherAccounts{"1360000", 1000};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Resident memory of this process (the server), in MiB.
double RssMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
    return 0;
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One watching stream on the callback API: every update that carries a quote or a book is timed
// from its commit.
struct Arrival
{
    int64_t atMs = 0;
    float latencyUs = 0;
    bool page = false;
};

class Watch final : public grpc::ClientBidiReactor<ext::Screen, ext::Update>
{
  public:
    // Starts idle: a screen with nothing on it.
    Watch(ext::Market::Stub* stub, int index, std::mutex& mutex, std::vector<Arrival>& arrivals)
        : m_mutex(mutex), m_arrivals(arrivals), m_page(index % 2 == 0)
    {
        // Half the players are on a word's page, half on a list of ten rows.
        if (m_page)
            m_watching.set_open_word(1 + index / 2 % Words);
        else
            for (int k = 0; k < RowsPerWatcher; ++k)
                m_watching.add_words(1 + (index / 2 + k * (Words / RowsPerWatcher + 1)) % Words);
        stub->async()->live(&m_context, this);
        m_writing = true;
        StartWrite(&m_out);
        StartRead(&m_update);
        StartCall();
    }
    // Puts the page or the rows on screen, or takes them off.
    void Show(bool watching)
    {
        {
            std::lock_guard lock(m_writeMutex);
            m_want = watching;
            if (m_writing)
                return;
            m_writing = true;
            m_out = watching ? m_watching : ext::Screen();
        }
        StartWrite(&m_out);
    }
    void OnWriteDone(bool ok) override
    {
        {
            std::lock_guard lock(m_writeMutex);
            const bool shown = m_out.open_word() != 0 || m_out.words_size() > 0;
            if (!ok || shown == m_want) {
                m_writing = false;
                return;
            }
            m_out = m_want ? m_watching : ext::Screen();
        }
        StartWrite(&m_out);
    }
    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        const int64_t now = NowUs();
        if (m_update.committed_us() > 0 && (m_update.quotes_size() > 0 || m_update.has_book())) {
            std::lock_guard lock(m_mutex);
            m_arrivals.push_back(Arrival{now / 1000, static_cast<float>(now - m_update.committed_us()), m_page});
        }
        m_first = true;
        StartRead(&m_update);
    }
    void OnDone(const grpc::Status&) override { m_done = true; }
    void Cancel() { m_context.TryCancel(); }
    bool First() const { return m_first; }
    bool Done() const { return m_done; }

  private:
    grpc::ClientContext m_context;
    ext::Screen m_watching, m_out;
    ext::Update m_update;
    std::mutex& m_mutex;
    std::vector<Arrival>& m_arrivals;
    const bool m_page;
    std::mutex m_writeMutex;
    bool m_writing = false, m_want = false;
    std::atomic<bool> m_first{false}, m_done{false};
};

// --watch HOST PORT FIRST COUNT CONTROLFILE: opens COUNT streams, says "ready" once each has its first
// update, then follows CONTROLFILE ("watch": pages and rows on screen; "idle": nothing on screen;
// "stop"), and at the stop prints how many updates it timed and each one's arrival (ms since the
// epoch), latency (us) and kind.
int WatchMain(char** argv)
{
    std::string host = argv[2], control = argv[6];
    int port = std::atoi(argv[3]), first = std::atoi(argv[4]), count = std::atoi(argv[5]);
    std::mutex mutex;
    std::vector<Arrival> arrivals;
    arrivals.reserve(1 << 20);
    std::vector<std::shared_ptr<grpc::Channel>> channels;
    std::vector<std::unique_ptr<ext::Market::Stub>> stubs;
    std::vector<std::unique_ptr<Watch>> watches;
    for (int i = first; i < first + count; ++i) {
        channels.push_back(ProcessClients::Connect(host, port));
        if (!ProcessClients::SignIn(channels.back(), WatcherAccounts.Token(i)))
            return 1;
        stubs.push_back(ext::Market::NewStub(channels.back()));
        watches.push_back(std::make_unique<Watch>(stubs.back().get(), i, mutex, arrivals));
    }
    auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until &&
           !std::all_of(watches.begin(), watches.end(), [](const auto& w) { return w->First(); }))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("ready\n");
    std::fflush(stdout);
    std::string state = "idle";
    for (;;) {
        std::string next;
        std::ifstream(control) >> next;
        if (next == "stop")
            break;
        if ((next == "watch" || next == "idle") && next != state) {
            state = next;
            for (auto& w : watches)
                w->Show(state == "watch");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& w : watches)
        w->Cancel();
    while (!std::all_of(watches.begin(), watches.end(), [](const auto& w) { return w->Done(); }))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(mutex);
    std::printf("%zu\n", arrivals.size());
    for (const Arrival& a : arrivals)
        std::printf("%lld %.0f %d\n", static_cast<long long>(a.atMs), a.latencyUs, a.page ? 1 : 0);
    return 0;
}

// --trade HOST PORT INDEX RATE START_MS SECONDS: sells one share and buys it back, word after word,
// at RATE orders a second (0: one call after another); prints its calls as ProcessClients does.
int TradeMain(char** argv)
{
    std::string host = argv[2];
    int port = std::atoi(argv[3]), index = std::atoi(argv[4]);
    double rate = std::atof(argv[5]);
    int64_t startMs = std::atoll(argv[6]);
    double seconds = std::atof(argv[7]);
    auto channel = ProcessClients::Connect(host, port);
    if (!ProcessClients::SignIn(channel, TraderAccounts.Token(index)))
        return 1;
    auto order = pb::Order::NewStub(channel);
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::milliseconds(startMs)));
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<float> latencies;
    int64_t failures = 0, refused = 0;
    for (int64_t n = 0;; ++n) {
        if (rate > 0)
            std::this_thread::sleep_until(
                t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / rate)));
        auto t1 = Clock::now();
        if (t1 >= until)
            break;
        const int64_t trade = n / 2;
        pb::CreateOrderForm f;
        f.set_stockid(static_cast<int32_t>(1 + (index * 13 + trade) % Words));
        f.set_type(n % 2 == 0 ? 0 : 1);
        f.set_price(100 + trade % 5);
        f.set_amount(1);
        grpc::ClientContext ctx;
        pb::Code code;
        if (order->createOrder(&ctx, f, &code).ok()) {
            refused += code.code() != 0;
            latencies.push_back(std::chrono::duration<float, std::micro>(Clock::now() - t1).count());
        } else {
            ++failures;
        }
    }
    std::printf("%lld %lld %zu\n", static_cast<long long>(failures), static_cast<long long>(refused), latencies.size());
    for (float l : latencies)
        std::printf("%.1f\n", l);
    return 0;
}

ProcessClients::Result Trade(int port, int traders, double rate, double seconds)
{
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ProcessClients::Group g;
    g.seconds = seconds;
    int64_t start = ProcessClients::StartAfterLaunching(traders);
    for (int i = 0; i < traders; ++i) {
        std::string cmd = "exec '" + self + "' --trade " + Host + " " + std::to_string(port) + " " + std::to_string(i) +
                          " " + std::to_string(rate) + " " + std::to_string(start) + " " + std::to_string(seconds);
        g.pipes.push_back(popen(cmd.c_str(), "r"));
    }
    return ProcessClients::Collect(g);
}

struct Watching
{
    std::vector<FILE*> pipes;
    std::string control;
    void Set(const char* state) const
    {
        std::ofstream(control + ".new") << state << "\n";
        std::filesystem::rename(control + ".new", control);
    }
};

Watching StartWatching(int port, const std::string& dir)
{
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    Watching w;
    w.control = dir + "/watchers";
    w.Set("idle");
    for (int first = 0; first < Watchers; first += WatchersPerProcess) {
        std::string cmd = "exec '" + self + "' --watch " + Host + " " + std::to_string(port) + " " +
                          std::to_string(first) + " " + std::to_string(WatchersPerProcess) + " " + w.control;
        w.pipes.push_back(popen(cmd.c_str(), "r"));
    }
    char line[64];
    for (FILE* f : w.pipes)
        if (!f || !std::fgets(line, sizeof line, f))
            std::fprintf(stderr, "a watcher process did not start\n");
    return w;
}

struct Latencies
{
    std::vector<float> pages, rows; // us, sorted
};

// Latencies of the updates that arrived in the windows (ms since the epoch, from and to).
Latencies StopWatching(Watching& w, const std::vector<std::pair<int64_t, int64_t>>& windows)
{
    w.Set("stop");
    Latencies out;
    for (FILE* f : w.pipes) {
        size_t n = 0;
        if (f && std::fscanf(f, "%zu", &n) == 1)
            for (size_t i = 0; i < n; ++i) {
                long long at = 0;
                float us = 0;
                int page = 0;
                if (std::fscanf(f, "%lld %f %d", &at, &us, &page) == 3 &&
                    std::any_of(windows.begin(), windows.end(),
                                [&](const auto& wnd) { return at >= wnd.first && at <= wnd.second; }))
                    (page ? out.pages : out.rows).push_back(us);
            }
        if (f)
            pclose(f);
    }
    std::sort(out.pages.begin(), out.pages.end());
    std::sort(out.rows.begin(), out.rows.end());
    return out;
}

double QuantileMs(const std::vector<float>& sorted, double q)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))] / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::string(argv[1]) == "--watch")
        return WatchMain(argv);
    if (argc == 8 && std::string(argv[1]) == "--trade")
        return TradeMain(argv);
    double seconds = argc > 1 && argv[1][0] != '-' ? std::atof(argv[1]) : 3.0;

    char pattern[] = "/tmp/zishi-livebench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    ServerConfig cfg;
    cfg.dataDir = dir;
    cfg.maxOpenOrdersPerPlayer = 1'000'000;
    cfg.startingBalance = 1'000'000'000'000;
    cfg.collectTarget = cfg.firstIssueSize = Traders * cfg.claimLimitPerPlayer;
    auto game = std::make_unique<Game>(cfg, dir + "/zishi.db");
    DemoWorld::EnsureTopics(*game);
    game->SetBulk(true);
    std::vector<int32_t> traders;
    for (int i = 0; i < Traders; ++i)
        traders.push_back(game->SignIn(TraderAccounts.Phone(i)));
    for (int i = 0; i < Watchers; ++i)
        game->SignIn(WatcherAccounts.Phone(i));
    auto topics = game->TopicIds(true);
    for (int w = 0; w < Words; ++w) {
        int32_t id = game->SeedStock(traders[static_cast<size_t>(w % Traders)], "字" + std::to_string(w),
                                     topics[static_cast<size_t>(w) % topics.size()], "", "");
        if (id != w + 1) {
            std::fprintf(stderr, "words are not numbered 1 to %d\n", Words);
            return 1;
        }
        for (int32_t t : traders)
            game->ClaimStock(t, Forms::Claim{id, cfg.claimPrice, cfg.claimLimitPerPlayer});
        game->EndPreparing(id);
    }
    game->SetBulk(false);

    Sessions sessions([](const std::string& t) -> std::optional<std::string> { return t.substr(6); });
    RpcServer::Limits limits;
    // Every client here comes from one address, which the limits of one address would turn away.
    limits.connections.maxConnectionsPerAddress = 2 * (Watchers + Traders);
    limits.connections.maxCallsPerAddress = 4 * (Watchers + Traders);
    limits.connections.connectBurstPerAddress = 2 * (Watchers + Traders);
    if (const char* mb = std::getenv("ZISHI_BENCH_QUOTA_MB"))
        limits.memoryBytes = std::atoll(mb) << 20;
    RpcServer rpc(*game, sessions, limits);
    int port = rpc.Start(Host, 0);
    if (!port) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop) {
            game->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });

    std::printf("%d listed words; %d traders in processes of their own, one call in flight each\n", Words, Traders);
    const double rssBefore = RssMiB();
    Watching watching = StartWatching(port, dir);
    const double rssWatched = RssMiB();
    std::printf("%d streams, %d a process; watching, half are on a word's page and half on %d rows, idle they "
                "show nothing\n",
                Watchers, WatchersPerProcess, RowsPerWatcher);

    // Rounds of the same runs with the streams idle and watching, one after the other, so that a
    // shared machine's load drifts across both alike; each figure is the median of the rounds.
    const double perTrader = OrdersPerSecond / PacedTraders;
    struct Round
    {
        ProcessClients::Result paced, fast;
        double cpu = 0;
        int64_t fromMs = 0, toMs = 0;
    };
    std::vector<Round> idle, watched;
    for (int r = 0; r < Rounds; ++r)
        for (bool watch : {false, true}) {
            watching.Set(watch ? "watch" : "idle");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Round round;
            round.fromMs = NowMs();
            const double cpu0 = CpuSeconds();
            round.paced = Trade(port, PacedTraders, perTrader, seconds);
            round.cpu = CpuSeconds() - cpu0;
            round.toMs = NowMs();
            round.fast = Trade(port, Traders, 0, seconds);
            (watch ? watched : idle).push_back(round);
        }
    std::vector<std::pair<int64_t, int64_t>> windows;
    for (const Round& r : watched)
        windows.emplace_back(r.fromMs, r.toMs);
    Latencies latencies = StopWatching(watching, windows);
    stop = true;
    ticker.join();

    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    auto of = [&](const std::vector<Round>& rounds, auto pick) {
        std::vector<double> v;
        for (const Round& r : rounds)
            v.push_back(pick(r));
        return median(v);
    };
    auto orders = [&](const char* label, const std::vector<Round>& rounds, bool fast) {
        std::printf("%-58s %8.0f orders/s  p50 %.2f ms  p99 %.2f ms\n", label,
                    of(rounds, [&](const Round& r) { return (fast ? r.fast : r.paced).perSecond; }),
                    of(rounds, [&](const Round& r) { return (fast ? r.fast : r.paced).p50Ms; }),
                    of(rounds, [&](const Round& r) { return (fast ? r.fast : r.paced).p99Ms; }));
    };
    orders("paced bots, streams idle", idle, false);
    orders("paced bots, 1,000 streams watching", watched, false);
    orders("16 traders as fast as answered, streams idle", idle, true);
    orders("16 traders as fast as answered, 1,000 streams watching", watched, true);
    int64_t failures = 0;
    for (const auto* rounds : {&idle, &watched})
        for (const Round& r : *rounds)
            failures += r.paced.failures + r.fast.failures + r.paced.refused + r.fast.refused;
    if (failures)
        std::printf("FAILED OR REFUSED ORDERS: %lld\n", static_cast<long long>(failures));

    const auto& pages = latencies.pages;
    const auto& rows = latencies.rows;
    double pacedSeconds = 0;
    for (const Round& r : watched)
        pacedSeconds += static_cast<double>(r.toMs - r.fromMs) / 1000.0;
    const double updates = static_cast<double>(pages.size() + rows.size());
    std::printf("updates delivered while the bots traded: %.0f a second\n", updates / std::max(1e-9, pacedSeconds));
    std::printf("commit to watcher, pages: p50 %.1f ms  p99 %.1f ms (at most 100): %s\n", QuantileMs(pages, 0.5),
                QuantileMs(pages, 0.99), !pages.empty() && QuantileMs(pages, 0.99) <= 100 ? "met" : "missed");
    std::printf("commit to watcher, rows (a row's price goes at most every %lld ms): p50 %.1f ms  p99 %.1f ms\n",
                static_cast<long long>(cfg.livePaceInterval.count()), QuantileMs(rows, 0.5), QuantileMs(rows, 0.99));
    const double cpuIdle = of(idle, [](const Round& r) { return r.cpu; });
    const double cpuWatched = of(watched, [](const Round& r) { return r.cpu; });
    const double perRound = updates / std::max<size_t>(1, watched.size());
    std::printf("server CPU a paced run: %.2f s idle, %.2f s watching: %.1f us an update delivered\n", cpuIdle,
                cpuWatched, 1e6 * (cpuWatched - cpuIdle) / std::max(1.0, perRound));
    std::printf("server memory: %.0f MiB before the streams, %.0f MiB with them (%.1f KiB a stream)\n", rssBefore,
                rssWatched, (rssWatched - rssBefore) * 1024 / Watchers);
    std::vector<double> ratios;
    for (size_t r = 0; r < watched.size(); ++r)
        ratios.push_back(watched[r].fast.perSecond / std::max(1.0, idle[r].fast.perSecond));
    const double ratio = median(ratios);
    std::printf("durable createOrder with 1,000 streams watching: %.2f of the run with them idle (at least 0.9): %s\n",
                ratio, ratio >= 0.9 ? "met" : "missed");

    std::string audit = game->Audit();
    std::printf("audit: %s\n", audit.empty() ? "money and shares add up" : audit.c_str());
    rpc.Stop();
    game.reset();
    std::filesystem::remove_all(dir);
    return audit.empty() ? 0 : 1;
}
