// Whole-service figures over loopback gRPC: Stock.getStock against an empty handler with the same
// number of clients, and Order.createOrder with matching and durable commits.
//
// Players are separate programs, so each client runs in a process of its own (this program again,
// with --client) holding one connection and one call in flight. Clients as threads of the server's
// own process are measured too, for comparison with earlier figures: they share gRPC's pollers with
// the server, which adds wake-ups to every call that a real server never sees.
// usage: server_rpc_bench [seconds per run, default 3]
#include <grpcpp/grpcpp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"

namespace {
const char* const Host = "127.0.0.151";
constexpr int MaxClients = 64;

class EmptyStock final : public pb::Stock::Service
{
    grpc::Status getStock(grpc::ServerContext*, const pb::Num*, pb::StockDetail*) override { return grpc::Status::OK; }
};

std::shared_ptr<grpc::Channel> Connect(int port)
{
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return grpc::CreateCustomChannel(std::string(Host) + ":" + std::to_string(port), grpc::InsecureChannelCredentials(),
                                     args);
}

std::string TokenOf(int client)
{
    return "token-1350000" + std::to_string(1000 + client);
}

bool SignIn(const std::shared_ptr<grpc::Channel>& channel, int client)
{
    auto stub = pb::Account::NewStub(channel);
    grpc::ClientContext ctx;
    pb::Token t;
    t.set_token(TokenOf(client));
    pb::Code code;
    return stub->auth(&ctx, t, &code).ok();
}

// One call of a client: what the benchmark counts.
struct Call
{
    std::unique_ptr<pb::Stock::Stub> stock;
    std::unique_ptr<pb::Order::Stub> order;
    std::mt19937 rng;
    int client = 0;
    int32_t word = 0;
    int64_t refused = 0; // answered, but the game said no

    bool GetStock()
    {
        grpc::ClientContext ctx;
        pb::Num n;
        n.set_value(word);
        pb::StockDetail d;
        return stock->getStock(&ctx, n, &d).ok();
    }
    bool CreateOrder()
    {
        grpc::ClientContext ctx;
        pb::CreateOrderForm f;
        // The first ten accounts sell and the others buy, all with shares and money enough for the run.
        f.set_stockid(word);
        f.set_type(client < 10 ? 0 : 1);
        f.set_price(95 + static_cast<int64_t>(rng() % 11));
        f.set_amount(1 + rng() % 3);
        pb::Code code;
        bool ok = order->createOrder(&ctx, f, &code).ok();
        refused += ok && code.code() != 0;
        return ok;
    }
    bool Run(const std::string& what) { return what == "getStock" ? GetStock() : CreateOrder(); }
};

Call MakeCall(const std::shared_ptr<grpc::Channel>& channel, int client, int32_t word)
{
    return Call{pb::Stock::NewStub(channel), pb::Order::NewStub(channel), std::mt19937(client), client, word, 0};
}

using Clock = std::chrono::steady_clock;

// Calls until `until`, one at a time; latencies in microseconds.
std::vector<float> Loop(Call& call, const std::string& what, Clock::time_point until, int64_t& failures)
{
    std::vector<float> latencies;
    latencies.reserve(1 << 16);
    for (auto t0 = Clock::now(); t0 < until;) {
        bool ok = call.Run(what);
        auto t1 = Clock::now();
        if (ok)
            latencies.push_back(std::chrono::duration<float, std::micro>(t1 - t0).count());
        else
            ++failures;
        t0 = t1;
    }
    return latencies;
}

struct Result
{
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int64_t failures = 0;
    int64_t refused = 0;
};

Result Summarise(std::vector<float>& all, double seconds, int64_t failures, int64_t refused)
{
    std::sort(all.begin(), all.end());
    Result r;
    r.perSecond = all.size() / seconds;
    r.failures = failures;
    r.refused = refused;
    if (!all.empty()) {
        r.p50Ms = all[all.size() / 2] / 1000.0;
        r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1000.0;
    }
    return r;
}

// --client PORT WHAT CLIENT WORD START_MS SECONDS: signs in, waits for the shared start (wall clock,
// so every process begins together), calls until the end and prints its latencies.
int ClientMain(char** argv)
{
    int port = std::atoi(argv[2]);
    std::string what = argv[3];
    int client = std::atoi(argv[4]);
    int32_t word = std::atoi(argv[5]);
    int64_t startMs = std::atoll(argv[6]);
    double seconds = std::atof(argv[7]);
    auto channel = Connect(port);
    if (what != "empty" && !SignIn(channel, client))
        return 1;
    Call call = MakeCall(channel, client, word);
    call.GetStock(); // the connection is up before the clock starts
    auto wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(startMs));
    std::this_thread::sleep_until(wall);
    auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int64_t failures = 0;
    auto latencies = Loop(call, what == "empty" ? "getStock" : what, until, failures);
    std::printf("%lld %lld %zu\n", static_cast<long long>(failures), static_cast<long long>(call.refused),
                latencies.size());
    for (float l : latencies)
        std::printf("%.1f\n", l);
    return 0;
}

// `clients` processes, one connection and one call in flight each.
Result InProcesses(const std::string& self, int port, const std::string& what, int clients, int32_t word,
                   double seconds)
{
    int64_t startMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count() +
                      500 + 30 * clients;
    std::vector<FILE*> pipes;
    for (int c = 0; c < clients; ++c) {
        std::string cmd = "exec '" + self + "' --client " + std::to_string(port) + " " + what + " " +
                          std::to_string(c) + " " + std::to_string(word) + " " + std::to_string(startMs) + " " +
                          std::to_string(seconds);
        pipes.push_back(popen(cmd.c_str(), "r"));
    }
    std::vector<float> all;
    int64_t failures = 0, refused = 0;
    for (FILE* f : pipes) {
        long long failed = 0, no = 0;
        size_t n = 0;
        if (f && std::fscanf(f, "%lld %lld %zu", &failed, &no, &n) == 3) {
            failures += failed;
            refused += no;
            for (size_t i = 0; i < n; ++i) {
                float l;
                if (std::fscanf(f, "%f", &l) == 1)
                    all.push_back(l);
            }
        } else {
            ++failures;
        }
        if (f)
            pclose(f);
    }
    return Summarise(all, seconds, failures, refused);
}

// `clients` threads of this process, each on its own connection.
Result InThreads(std::vector<std::shared_ptr<grpc::Channel>>& channels, const std::string& what, int clients,
                 int32_t word, double seconds)
{
    std::vector<std::vector<float>> latencies(clients);
    std::vector<int64_t> failures(clients, 0), refused(clients, 0);
    auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            Call call = MakeCall(channels[i], i, word);
            latencies[i] = Loop(call, what, until, failures[i]);
            refused[i] = call.refused;
        });
    for (auto& t : threads)
        t.join();
    std::vector<float> all;
    int64_t failed = 0, no = 0;
    for (int i = 0; i < clients; ++i) {
        all.insert(all.end(), latencies[i].begin(), latencies[i].end());
        failed += failures[i];
        no += refused[i];
    }
    return Summarise(all, seconds, failed, no);
}

void Print(const char* label, const Result& r, const char* unit, const std::string& extra = {})
{
    std::string notes = extra;
    if (r.refused)
        notes += "  (" + std::to_string(r.refused) + " refused by the game)";
    if (r.failures)
        notes += "  FAILED CALLS: " + std::to_string(r.failures);
    std::printf("%-44s %8.0f %s/s  p50 %.3f ms  p99 %.3f ms%s\n", label, r.perSecond, unit, r.p50Ms, r.p99Ms,
                notes.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 7 && std::string(argv[1]) == "--client")
        return ClientMain(argv);
    // Flags meant for Google Benchmark programs (bench/run passes them to every program) are not ours.
    double seconds = argc > 1 && argv[1][0] != '-' ? std::atof(argv[1]) : 3.0;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char pattern[] = "/tmp/zishi-rpcbench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    ServerConfig cfg;
    cfg.dataDir = dir;
    cfg.claimLimitPerPlayer = 50'000;
    cfg.maxOpenOrdersPerPlayer = 1'000'000;
    cfg.startingBalance = 1'000'000'000'000;
    cfg.collectTarget = cfg.firstIssueSize = 20'000 * MaxClients;
    auto game = std::make_unique<Game>(cfg, dir + "/zishi.db");
    DemoWorld::EnsureTopics(*game);
    std::vector<int32_t> ids;
    for (int i = 0; i < MaxClients; ++i)
        ids.push_back(game->SignIn("1350000" + std::to_string(1000 + i)));
    int32_t word = game->SeedStock(ids[0], "基准", 101, "", "");
    for (int32_t id : ids)
        game->ClaimStock(id, Forms::Claim{word, 100, 20'000});
    game->EndPreparing(word);
    // A realistic book: a few price levels each side and some history.
    for (int i = 0; i < 40; ++i)
        game->CreateOrder(i % 2 ? ids[20] : ids[1], Forms::Order{word, i % 2, i % 2 ? 95 + i % 5 : 101 + i % 5, 10});

    Sessions sessions([](const std::string& t) -> std::optional<std::string> { return t.substr(6); });
    RpcServer::Limits limits;
    limits.connections.maxConnectionsPerAddress = 4 * MaxClients; // every client here comes from one address
    RpcServer rpc(*game, sessions, limits);
    int port = rpc.Start(Host, 0);
    EmptyStock empty;
    grpc::ServerBuilder builder;
    int emptyPort = 0;
    builder.AddListeningPort(std::string(Host) + ":0", grpc::InsecureServerCredentials(), &emptyPort);
    builder.RegisterService(&empty);
    auto emptyServer = builder.BuildAndStart();
    if (!port || !emptyServer) {
        std::fprintf(stderr, "cannot start the servers\n");
        return 1;
    }

    auto perCommit = [&](auto run) {
        uint64_t commits = game->Transactions();
        Result r = run();
        double orders = r.perSecond * seconds;
        char text[64];
        std::snprintf(text, sizeof text, "  %.1f orders per commit",
                      orders / std::max<double>(1, static_cast<double>(game->Transactions() - commits)));
        return std::pair{r, std::string(text)};
    };

    std::printf("clients in processes of their own, one connection and one call in flight each:\n");
    Result emptyRun = InProcesses(self, emptyPort, "empty", 16, word, seconds);
    Result stockRun = InProcesses(self, port, "getStock", 16, word, seconds);
    Print("16 clients, empty handler", emptyRun, "calls");
    Print("16 clients, Stock.getStock", stockRun, "calls",
          "  (" + std::to_string(static_cast<int>(100 * stockRun.perSecond / std::max(1.0, emptyRun.perSecond))) +
              " % of empty)");
    Result orders16;
    for (int clients : {16, 64}) {
        auto [r, extra] = perCommit([&] { return InProcesses(self, port, "createOrder", clients, word, seconds); });
        Print((std::to_string(clients) + " clients, Order.createOrder (durable)").c_str(), r, "orders", extra);
        if (clients == 16)
            orders16 = r;
    }
    double share = stockRun.perSecond / std::max(1.0, emptyRun.perSecond);
    std::printf("getStock, 16 clients: %.2f of an empty handler (at least 0.5), p99 %.1f ms (at most 5 on a quiet "
                "machine): %s\n",
                share, stockRun.p99Ms, share >= 0.5 && stockRun.p99Ms <= 5 ? "met" : "missed");
    std::printf("durable createOrder, 16 clients: %.0f orders/s (at least 15000): %s\n", orders16.perSecond,
                orders16.perSecond >= 15000 ? "met" : "missed");

    std::printf("clients as threads of this process:\n");
    std::vector<std::shared_ptr<grpc::Channel>> channels, emptyChannels;
    for (int i = 0; i < 16; ++i) {
        channels.push_back(Connect(port));
        emptyChannels.push_back(Connect(emptyPort));
        SignIn(channels.back(), i);
    }
    Print("16 clients, empty handler", InThreads(emptyChannels, "getStock", 16, word, seconds), "calls");
    Print("16 clients, Stock.getStock", InThreads(channels, "getStock", 16, word, seconds), "calls");
    auto [threaded, extra] = perCommit([&] { return InThreads(channels, "createOrder", 16, word, seconds); });
    Print("16 clients, Order.createOrder (durable)", threaded, "orders", extra);

    std::string audit = game->Audit();
    std::printf("audit: %s\n", audit.empty() ? "money and shares add up" : audit.c_str());
    emptyServer->Shutdown();
    rpc.Stop();
    game.reset();
    std::filesystem::remove_all(dir);
    return audit.empty() ? 0 : 1;
}
