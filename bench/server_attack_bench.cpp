// Durable createOrder from 16 honest clients (processes of their own) while hostile or slow peers
// attack the server, each attack from a process and source addresses of its own: throughput and
// p99 as ratios to runs without an attack alternating with them (medians of the rounds), the
// server's CPU and its threads' wait for a CPU under the attack beside those without it (the
// figures in brackets), and the server's resident memory and
// threads at the end of each attack. The server, the honest clients and the attackers run on CPUs
// of their own (CpuSplit.h), so an attack costs the clients only what it costs the server.
// Targets: at least 0.8 of the throughput and a p99 of at most 10 ms under every attack; memory
// back within 64 MiB of the idle server's within 30 s of the attack's end.
// usage: server_attack_bench [seconds per run, default 3] [only the attacks whose name has this]
//        [rounds, default 5]
#include <grpcpp/grpcpp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CpuSplit.h"
#include "ProcessBounds.h"
#include "ProcessClients.h"
#include "auth/AuthStore.h"
#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "http/HttpServices.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"
#include "support/Http2Flood.h"
#include "support/RawHttp.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
const char* const Host = "127.0.0.155";
const int ApiPort = 19871;
constexpr int Clients = 16;
const ProcessClients::Accounts Players{"1350000", 1000};
const char* const Auth = "/com.brindlecove.grpc.service.Account/auth";
const char* const GetStock = "/com.brindlecove.grpc.service.Stock/getStock";
const char* const AllTopics = "/com.brindlecove.grpc.service.Topic/getAllTopicInfo";
constexpr size_t MemoryBound = size_t(64) << 20;

// CPU time this process (the server) has used, user and system.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds the server's threads have spent ready to run but waiting for a CPU, summed over the
// threads alive now. When a figure is missed while the server's CPU is far from its share, this
// tells whether its threads were kept off their CPUs (by other load on the machine) or waited on
// something else.
double WaitingForCpuSeconds()
{
    double waited = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        uint64_t running = 0, waiting = 0;
        if (schedstat >> running >> waiting)
            waited += 1e-9 * static_cast<double>(waiting);
    }
    return waited;
}

size_t Status(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stoull(line.substr(std::strlen(field)));
    return 0;
}

std::string Source(int attack, int thread)
{
    return "127.155." + std::to_string(attack) + "." + std::to_string(thread + 1);
}

std::string AuthMessage(const std::string& token)
{
    return std::string(1, '\x12') + static_cast<char>(token.size()) + token;
}

struct Attack
{
    const char* name;
    int threads;
    // One round of the attack on one thread; called again until the attack's time is up.
    std::function<void(int grpcPort, int thread, const std::string& source, Clock::time_point until)> round;
};

void Hold(Http2Flood& flood, Clock::time_point until)
{
    while (Clock::now() < until && !flood.ClosedWithin(100)) {
    }
}

const std::vector<Attack>& Attacks()
{
    static const std::vector<Attack> attacks = {
        {"no window, never reading (3 x 85 sign-ins)", 3,
         [](int port, int, const std::string& source, Clock::time_point until) {
             Http2Flood f(Host, port, {.source = source, .reads = false, .initialWindow = 0});
             f.Pipeline(Auth, AuthMessage("no-such-token"), 85);
             Hold(f, until);
         }},
        {"signed in, window closed, never reading", 3,
         [](int port, int thread, const std::string& source, Clock::time_point until) {
             Http2Flood f(Host, port, {.source = source, .reads = false});
             if (!f.Pipeline(Auth, AuthMessage(Players.Token(Clients + thread)), 1) || !f.Window(0))
                 return;
             while (Clock::now() < until && f.Pipeline(AllTopics, std::string(), 5))
                 std::this_thread::sleep_for(500ms);
         }},
        {"reset flood, never reading (4 connections)", 4,
         [](int port, int, const std::string& source, Clock::time_point until) {
             Http2Flood f(Host, port, {.source = source, .reads = false, .connectWithinMs = 20});
             while (Clock::now() < until && f.OpenAndReset(GetStock, 100)) {
             }
         }},
        {"reconnecting reset flood (8 connections)", 8,
         [](int port, int, const std::string& source, Clock::time_point until) {
             Http2Flood f(Host, port, {.source = source, .reads = false, .connectWithinMs = 20});
             for (int n = 0; n < 5 && Clock::now() < until && f.OpenAndReset(GetStock, 100); ++n) {
             }
         }},
        {"80 idle connections from one address", 4,
         [](int port, int, const std::string&, Clock::time_point until) {
             std::vector<int> held(20, -1);
             while (Clock::now() < until) {
                 for (int& fd : held) {
                     char byte;
                     if (fd >= 0 && recv(fd, &byte, 1, MSG_DONTWAIT) == 0) {
                         close(fd);
                         fd = -1;
                     }
                     if (fd < 0)
                         fd = RawConnect(Host, port, Source(5, 0));
                 }
                 std::this_thread::sleep_for(20ms);
             }
             for (int fd : held)
                 if (fd >= 0)
                     close(fd);
         }},
        {"ping flood, never reading", 1,
         [](int port, int, const std::string& source, Clock::time_point until) {
             Http2Flood f(Host, port, {.source = source, .reads = false});
             for (int n = 0; n < 20 && Clock::now() < until && f.Pings(10'000); ++n) {
             }
             Hold(f, until);
         }},
        {"16 re-opened idle connections, sign-in API", 16,
         [](int, int, const std::string&, Clock::time_point until) {
             const int fd = RawConnect(Host, ApiPort, Source(7, 0));
             if (fd < 0)
                 return;
             char buffer[256];
             while (Clock::now() < until && recv(fd, buffer, sizeof buffer, 0) < 0 &&
                    (errno == EAGAIN || errno == EWOULDBLOCK)) {
             }
             close(fd);
         }},
        {"codes burnt, sign-in API", 1,
         [](int, int, const std::string& source, Clock::time_point until) {
             RawGet(Host, ApiPort, "/api/smsRequest?phone=13700006666", source);
             for (int i = 0; i < 6 && Clock::now() < until; ++i)
                 RawGet(Host, ApiPort, "/api/login?phone=13700006666&code=000000", source);
             std::this_thread::sleep_until(std::min(until, Clock::now() + 1s));
         }},
    };
    return attacks;
}

// --attack INDEX GRPC_PORT SECONDS: runs one attack for that long, then exits.
int AttackMain(char** argv)
{
    const size_t index = std::stoul(argv[2]);
    const int port = std::atoi(argv[3]);
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::atof(argv[4])));
    const Attack& attack = Attacks().at(index);
    const auto start = Clock::now();
    std::atomic<int64_t> rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < attack.threads; ++t)
        threads.emplace_back([&, t] {
            const std::string source = Source(static_cast<int>(index) + 1, t);
            for (; Clock::now() < until; ++rounds)
                attack.round(port, t, source, until);
        });
    for (auto& t : threads)
        t.join();
    // How hard it attacked: rounds (most open a connection each) a second.
    std::printf("%.0f\n", static_cast<double>(rounds) / std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    ProcessBounds::Apply();
    if (ProcessClients::IsClient(argc, argv))
        return ProcessClients::ClientMain(argv);
    if (argc == 5 && std::string(argv[1]) == "--attack")
        return AttackMain(argv);
    const bool ours = argc > 1 && argv[1][0] != '-';
    const double seconds = ours ? std::atof(argv[1]) : 3.0;
    const std::string only = ours && argc > 2 ? argv[2] : "";
    const int rounds = ours && argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const CpuSplit split = CpuSplit::Make();
    split.PinServer();
    char pattern[] = "/tmp/zishi-attackbench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    ServerConfig cfg;
    cfg.dataDir = dir;
    cfg.host = Host;
    cfg.apiPort = ApiPort;
    cfg.contentPort = ApiPort + 1;
    cfg.ossPort = ApiPort + 2;
    cfg.ossAccessKeyId = "LTAIbenchkeyid0000000001";
    cfg.ossAccessKeySecret = "benchsecret0000000000000000001";
    cfg.claimLimitPerPlayer = 50'000;
    cfg.maxOpenOrdersPerPlayer = 1'000'000;
    cfg.startingBalance = 1'000'000'000'000;
    cfg.collectTarget = cfg.firstIssueSize = 20'000 * Clients;
    auto game = std::make_unique<Game>(cfg, dir + "/zishi.db");
    DemoWorld::EnsureTopics(*game);
    std::vector<int32_t> ids;
    for (int i = 0; i < Clients + 3; ++i)
        ids.push_back(game->SignIn(Players.Phone(i)));
    int32_t word = game->SeedStock(ids[0], "基准", 101, "", "");
    for (int i = 0; i < Clients; ++i)
        game->ClaimStock(ids[i], Forms::Claim{word, 100, 20'000});
    game->EndPreparing(word);
    for (int i = 0; i < 40; ++i)
        game->CreateOrder(i % 2 ? ids[12] : ids[1], Forms::Order{word, i % 2, i % 2 ? 95 + i % 5 : 101 + i % 5, 10});

    Sessions sessions([](const std::string& t) -> std::optional<std::string> { return t.substr(6); });
    RpcServer rpc(*game, sessions);
    const int port = rpc.Start(Host, 0);
    AuthStore auth(cfg);
    HttpServices http(cfg, auth);
    std::string error;
    if (!port || !http.Start(&error)) {
        std::fprintf(stderr, "cannot start the servers %s\n", error.c_str());
        return 1;
    }
    ProcessBounds::Trimmer trimmer;

    // The clients' run; the server's CPU over it, and its threads' wait for a CPU, in cores.
    struct Usage
    {
        double cores = 0, waiting = 0;
    };
    auto run = [&](Usage& usage) {
        const double cpu = CpuSeconds(), waited = WaitingForCpuSeconds();
        const auto start = Clock::now();
        ProcessClients::Result r = ProcessClients::Run(Host, port, "createOrder", Players, Clients, word, seconds,
                                                       split.Prefix(split.clients));
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        usage.cores = (CpuSeconds() - cpu) / elapsed;
        // Threads that ended during the run take their wait with them.
        usage.waiting = std::max(0.0, WaitingForCpuSeconds() - waited) / elapsed;
        return r;
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Usage warmUp;
    run(warmUp);
    const size_t idle = Status("VmRSS:") << 10;
    std::printf("durable createOrder, %d clients; each attack %d rounds, each round a run without it and one with "
                "it; medians. Idle: %zu MiB resident, %zu threads\n%s\n",
                Clients, rounds, idle >> 20, Status("Threads:"), split.Describe().c_str());

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    bool met = true;
    for (size_t a = 0; a < Attacks().size(); ++a) {
        if (!only.empty() && std::string(Attacks()[a].name).find(only) == std::string::npos)
            continue;
        std::vector<double> quietRate, quietP99, rate, p99, ratios, back, intensity;
        std::vector<double> quietCores, cores, quietWaiting, waiting;
        size_t resident = 0, threads = 0;
        int64_t failures = 0;
        bool memoryBack = true;
        for (int round = 0; round < rounds; ++round) {
            Usage quietUsage, usage;
            const ProcessClients::Result quiet = run(quietUsage);
            quietCores.push_back(quietUsage.cores);
            quietWaiting.push_back(quietUsage.waiting);
            // The game grows with every order, so memory is compared with this round's own.
            const size_t before = Status("VmRSS:") << 10;
            quietRate.push_back(quiet.perSecond);
            quietP99.push_back(quiet.p99Ms);
            // The attack runs from a second before the clients start until a second after they end.
            const std::string cmd = "exec " + split.Prefix(split.attacker) + "'" + self + "' --attack " +
                                    std::to_string(a) + " " + std::to_string(port) + " " +
                                    std::to_string(seconds + 2 + 0.03 * Clients);
            FILE* attacker = popen(cmd.c_str(), "r");
            std::this_thread::sleep_for(1s);
            const ProcessClients::Result r = run(usage);
            cores.push_back(usage.cores);
            waiting.push_back(usage.waiting);
            rate.push_back(r.perSecond);
            // Each attacked run against the quiet run just before it, so load that comes and goes on
            // a shared machine weighs on both sides of a ratio alike.
            ratios.push_back(r.perSecond / std::max(1.0, quiet.perSecond));
            p99.push_back(r.p99Ms);
            failures += r.failures;
            resident = std::max(resident, Status("VmRSS:") << 10);
            threads = std::max(threads, Status("Threads:"));
            if (attacker) {
                double perSecond = 0;
                if (std::fscanf(attacker, "%lf", &perSecond) == 1)
                    intensity.push_back(perSecond);
                pclose(attacker);
            }
            const auto end = Clock::now();
            while (Status("VmRSS:") << 10 >= before + MemoryBound && Clock::now() - end < 30s)
                std::this_thread::sleep_for(100ms);
            back.push_back(std::chrono::duration<double>(Clock::now() - end).count());
            memoryBack = memoryBack && (Status("VmRSS:") << 10) < before + MemoryBound;
        }
        const double ratio = median(ratios);
        const bool ok = ratio >= 0.8 && median(p99) <= 10 && memoryBack && failures == 0;
        met = met && ok;
        std::printf("%-46s %.2f x throughput (%.0f of %.0f orders/s), p99 %.2f ms (%.2f x); server CPU %.2f cores "
                    "(%.2f without it), waiting for a CPU %.2f (%.2f), attacker %.0f rounds/s; at its end at most %zu "
                    "MiB and %zu threads, memory "
                    "back in %.1f s%s: %s\n",
                    Attacks()[a].name, ratio, median(rate), median(quietRate), median(p99),
                    median(p99) / std::max(0.001, median(quietP99)), median(cores), median(quietCores), median(waiting),
                    median(quietWaiting), intensity.empty() ? 0.0 : median(intensity), resident >> 20, threads,
                    median(back), failures ? (", FAILED CALLS: " + std::to_string(failures)).c_str() : "",
                    ok ? "met" : "missed");
        std::fflush(stdout);
    }
    std::string audit = game->Audit();
    std::printf("audit: %s\n", audit.empty() ? "money and shares add up" : audit.c_str());
    http.Stop();
    rpc.Stop();
    game.reset();
    std::filesystem::remove_all(dir);
    return audit.empty() && met ? 0 : 1;
}
