// Whole-service figures over loopback gRPC: Stock.getStock against an empty handler with the same
// number of clients, and Order.createOrder with matching and durable commits; both again over TLS
// as a share of plaintext in the same run.
// Clients run in processes of their own (ProcessClients.h); as threads of this process too, for
// comparison with earlier figures.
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

#include "ProcessClients.h"
#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"
#include "support/TestPki.h"
#include "tls/TlsPorts.h"

namespace {
// Measures a game service and a do-nothing gRPC service side by side in one process, so the ratio
// between them shows what the game's own work adds to a call. main fills a throwaway database,
// starts both servers, loads them in turn from client processes and then from threads, and ends
// with an audit that alone decides the exit code of a finished run. The same executable is also
// the client program, which is why main first asks which role it has. Both ways of loading give a
// Result, which Print turns into one line.
const char* const Host = "127.0.0.151";
// Also the number of accounts seeded in main, so no run may use more clients than this.
constexpr int MaxClients = 64;
const ProcessClients::Accounts Players{"1350000", 1000};
using ProcessClients::Result;

// Leaves the reply untouched, so its figures hold only what gRPC and the loopback cost.
class EmptyStock final : public pb::Stock::Service
{
    grpc::Status getStock(grpc::ServerContext*, const pb::Num*, pb::StockDetail*) override { return grpc::Status::OK; }
};

// `clients` threads of this process, each on its own connection.
Result InThreads(std::vector<std::shared_ptr<grpc::Channel>>& channels, const std::string& what, int clients,
                 int32_t word, double seconds)
{
    // Sized before the threads start and never resized, so each thread writes its own element
    // without a lock; the joins come before the first read.
    std::vector<std::vector<float>> latencies(clients);
    std::vector<int64_t> failures(clients, 0), refused(clients, 0);
    // One deadline shared by all threads, set before they start, so the time to start them counts
    // against the run.
    auto until = ProcessClients::Clock::now() +
                 std::chrono::duration_cast<ProcessClients::Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            // Lives only as long as the thread, so its refused count is copied out below.
            ProcessClients::Caller caller(channels[i], i, word);
            latencies[i] = ProcessClients::Loop(caller, what, until, failures[i]);
            refused[i] = caller.refused;
        });
    for (auto& t : threads)
        t.join();
    // Pooled over all clients, so the percentiles cover single calls and are not averages of
    // per-client figures.
    std::vector<float> all;
    int64_t failed = 0, no = 0;
    for (int i = 0; i < clients; ++i) {
        all.insert(all.end(), latencies[i].begin(), latencies[i].end());
        failed += failures[i];
        no += refused[i];
    }
    return ProcessClients::Summarise(all, seconds, failed, no);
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
    if (ProcessClients::IsClient(argc, argv))
        return ProcessClients::ClientMain(argv);
    // Flags meant for Google Benchmark programs (bench/run passes them to every program) are not ours.
    double seconds = argc > 1 && argv[1][0] != '-' ? std::atof(argv[1]) : 3.0;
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
        ids.push_back(game->SignIn(Players.Phone(i)));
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
    Result emptyRun = ProcessClients::Run(Host, emptyPort, "empty", Players, 16, word, seconds);
    Result stockRun = ProcessClients::Run(Host, port, "getStock", Players, 16, word, seconds);
    Print("16 clients, empty handler", emptyRun, "calls");
    Print("16 clients, Stock.getStock", stockRun, "calls",
          "  (" + std::to_string(static_cast<int>(100 * stockRun.perSecond / std::max(1.0, emptyRun.perSecond))) +
              " % of empty)");
    Result orders16;
    for (int clients : {16, 64}) {
        auto [r, extra] =
            perCommit([&] { return ProcessClients::Run(Host, port, "createOrder", Players, clients, word, seconds); });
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
        channels.push_back(ProcessClients::Connect(Host, port));
        emptyChannels.push_back(ProcessClients::Connect(Host, emptyPort));
        ProcessClients::SignIn(channels.back(), Players.Token(i));
    }
    Print("16 clients, empty handler", InThreads(emptyChannels, "getStock", 16, word, seconds), "calls");
    Print("16 clients, Stock.getStock", InThreads(channels, "getStock", 16, word, seconds), "calls");
    auto [threaded, extra] = perCommit([&] { return InThreads(channels, "createOrder", 16, word, seconds); });
    Print("16 clients, Order.createOrder (durable)", threaded, "orders", extra);

    // The same game served over TLS beside the plaintext port, in the same run and once the
    // connections are open (each client signs in and calls once before the clock starts). Rounds
    // alternate, so the shared machine's noise falls on both alike.
    TestPki pki;
    ServerConfig tlsConfig;
    tlsConfig.tlsCertFile = dir + "/server.crt";
    tlsConfig.tlsKeyFile = dir + "/server.key";
    const std::string authorityFile = dir + "/ca.crt";
    const TestPki::Pem leaf = pki.Issue({{Host}});
    TlsPorts tls;
    std::string tlsError;
    if (!TestPki::Write(tlsConfig.tlsCertFile, leaf.cert) || !TestPki::Write(tlsConfig.tlsKeyFile, leaf.key) ||
        !TestPki::Write(authorityFile, pki.AuthorityPem()) || !tls.Load(tlsConfig, &tlsError)) {
        std::fprintf(stderr, "cannot set up TLS: %s\n", tlsError.c_str());
        return 1;
    }
    // A word of its own, whose sellers (the first ten clients) hold shares enough for every round.
    const int32_t tlsWord = game->SeedStock(ids[0], "加密", 101, "", "");
    int64_t left = cfg.firstIssueSize;
    for (int i = 0; i < MaxClients && left > 0; ++i) {
        const int64_t amount = std::min<int64_t>(left, i < 10 ? cfg.claimLimitPerPlayer : 20'000);
        game->ClaimStock(ids[i], Forms::Claim{tlsWord, 100, amount});
        left -= amount;
    }
    game->EndPreparing(tlsWord);
    for (int i = 0; i < 40; ++i)
        game->CreateOrder(i % 2 ? ids[20] : ids[1], Forms::Order{tlsWord, i % 2, i % 2 ? 95 + i % 5 : 101 + i % 5, 10});
    RpcServer secure(*game, sessions, limits, nullptr, tls.Game(limits.connections.unsignedTimeout));
    const int securePort = secure.Start(Host, 0);
    // Five rounds, each a plaintext run and a TLS run side by side; the ratio is the median of the
    // rounds' own ratios, so load that drifts over the whole run cancels out.
    constexpr int Rounds = 5;
    std::printf("over TLS beside plaintext, 16 clients in processes of their own, medians of %d rounds:\n", Rounds);
    for (const char* what : {"getStock", "createOrder"}) {
        std::vector<Result> plain, over;
        std::vector<double> ratios;
        for (int round = 0; round < Rounds && securePort; ++round) {
            // Which goes first alternates, so a machine getting busier or quieter favours neither.
            for (bool secured : {round % 2 == 1, round % 2 == 0}) {
                ProcessClients::AuthorityFile() = secured ? authorityFile : std::string();
                (secured ? over : plain)
                    .push_back(
                        ProcessClients::Run(Host, secured ? securePort : port, what, Players, 16, tlsWord, seconds));
            }
            ratios.push_back(over.back().perSecond / std::max(1.0, plain.back().perSecond));
        }
        ProcessClients::AuthorityFile().clear();
        if (plain.empty())
            break;
        auto median = [](std::vector<Result> runs) {
            std::sort(runs.begin(), runs.end(),
                      [](const Result& a, const Result& b) { return a.perSecond < b.perSecond; });
            return runs[runs.size() / 2];
        };
        std::sort(ratios.begin(), ratios.end());
        const double ratio = ratios[ratios.size() / 2];
        const std::string label = std::string(what) + (std::string(what) == "createOrder" ? " (durable)" : "");
        Print(("plaintext, " + label).c_str(), median(plain), "calls");
        Print(("TLS, " + label).c_str(), median(over), "calls");
        std::printf("%s over TLS, 16 clients: %.2f of plaintext (rounds %.2f to %.2f; at least 0.8): %s\n",
                    label.c_str(), ratio, ratios.front(), ratios.back(), ratio >= 0.8 ? "met" : "missed");
    }
    if (!securePort)
        std::printf("TLS: the server did not start\n");
    secure.Stop();

    std::string audit = game->Audit();
    std::printf("audit: %s\n", audit.empty() ? "money and shares add up" : audit.c_str());
    emptyServer->Shutdown();
    rpc.Stop();
    game.reset();
    std::filesystem::remove_all(dir);
    return audit.empty() ? 0 : 1;
}
