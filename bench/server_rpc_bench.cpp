// Whole-service figures over loopback gRPC: Stock.getStock against an empty handler with the same
// number of clients, and Order.createOrder with matching and durable commits.
// usage: server_rpc_bench [seconds per run, default 3]
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/RpcServer.h"
#include "rpc/Sessions.h"

namespace {
const char* const Host = "127.0.0.151";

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

struct Result
{
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
};

// Runs `clients` threads, each on its own connection, calling `call` until the time is up.
template <typename Call>
Result Run(int clients, double seconds, std::vector<std::shared_ptr<grpc::Channel>>& channels, Call call)
{
    std::atomic<bool> go{false}, stop{false};
    std::vector<std::vector<double>> latencies(clients);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            std::mt19937 rng(i);
            while (!go)
                std::this_thread::yield();
            while (!stop) {
                auto t0 = std::chrono::steady_clock::now();
                call(i, channels[i], rng);
                latencies[i].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
        });
    auto start = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Result r;
    r.perSecond = all.size() / elapsed;
    if (!all.empty()) {
        r.p50Ms = all[all.size() / 2];
        r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return r;
}
} // namespace

int main(int argc, char** argv)
{
    // Flags meant for Google Benchmark programs (bench/run passes them to every program) are not ours.
    double seconds = argc > 1 && argv[1][0] != '-' ? std::atof(argv[1]) : 3.0;
    char pattern[] = "/tmp/zishi-rpcbench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    ServerConfig cfg;
    cfg.dataDir = dir;
    cfg.claimLimitPerPlayer = 50'000;
    cfg.maxOpenOrdersPerPlayer = 1'000'000;
    auto game = std::make_unique<Game>(cfg, dir + "/zishi.db");
    DemoWorld::EnsureTopics(*game);
    const int maxClients = 64;
    std::vector<int32_t> ids;
    for (int i = 0; i < maxClients; ++i)
        ids.push_back(game->SignIn("1350000" + std::to_string(1000 + i)));
    int32_t word = game->SeedStock(ids[0], "基准", 101, "", "");
    for (int i = 0; i < 10; ++i) {
        game->ClaimStock(ids[i], Forms::Claim{word, 100, 5000});
    }
    game->EndPreparing(word);
    // A realistic book: a few price levels each side and some history.
    for (int i = 0; i < 40; ++i) {
        game->CreateOrder(i % 2 ? ids[20] : ids[1], Forms::Order{word, i % 2, i % 2 ? 95 + i % 5 : 101 + i % 5, 10});
    }

    Sessions sessions([](const std::string& t) -> std::optional<std::string> { return t.substr(6); });
    RpcServer rpc(*game, sessions);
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

    std::vector<std::shared_ptr<grpc::Channel>> channels, emptyChannels;
    for (int i = 0; i < maxClients; ++i) {
        channels.push_back(Connect(port));
        emptyChannels.push_back(Connect(emptyPort));
        auto stub = pb::Account::NewStub(channels.back());
        grpc::ClientContext ctx;
        pb::Token t;
        t.set_token("token-1350000" + std::to_string(1000 + i));
        pb::Code code;
        stub->auth(&ctx, t, &code);
    }

    auto getStock = [word](int, std::shared_ptr<grpc::Channel>& ch, std::mt19937&) {
        thread_local auto stub = pb::Stock::NewStub(ch);
        grpc::ClientContext ctx;
        pb::Num n;
        n.set_value(word);
        pb::StockDetail d;
        stub->getStock(&ctx, n, &d);
    };
    Result emptyRun = Run(16, seconds, emptyChannels, getStock);
    Result stockRun = Run(16, seconds, channels, getStock);
    std::printf("16 clients, empty handler:   %9.0f calls/s  p50 %.3f ms  p99 %.3f ms\n", emptyRun.perSecond,
                emptyRun.p50Ms, emptyRun.p99Ms);
    std::printf("16 clients, Stock.getStock:  %9.0f calls/s  p50 %.3f ms  p99 %.3f ms  (%.0f %% of empty)\n",
                stockRun.perSecond, stockRun.p50Ms, stockRun.p99Ms, 100.0 * stockRun.perSecond / emptyRun.perSecond);

    for (int clients : {16, 64}) {
        std::atomic<int64_t> accepted{0};
        auto createOrder = [&](int i, std::shared_ptr<grpc::Channel>& ch, std::mt19937& rng) {
            thread_local auto stub = pb::Order::NewStub(ch);
            grpc::ClientContext ctx;
            pb::CreateOrderForm f;
            // The first ten accounts hold shares and sell; the others buy.
            bool sell = i < 10;
            f.set_stockid(word);
            f.set_type(sell ? 0 : 1);
            f.set_price(95 + static_cast<int64_t>(rng() % 11));
            f.set_amount(1 + rng() % 3);
            pb::Code code;
            if (stub->createOrder(&ctx, f, &code).ok() && code.code() == 0)
                ++accepted;
        };
        uint64_t commits = game->Transactions();
        Result r = Run(clients, seconds, channels, createOrder);
        std::printf("%d clients, Order.createOrder (durable): %7.0f orders/s (%.0f accepted/s)  p50 %.3f ms  p99 %.3f "
                    "ms  %.1f orders per commit\n",
                    clients, r.perSecond, static_cast<double>(accepted) / seconds, r.p50Ms, r.p99Ms,
                    r.perSecond * seconds / std::max<double>(1, game->Transactions() - commits));
    }
    std::string audit = game->Audit();
    std::printf("audit: %s\n", audit.empty() ? "money and shares add up" : audit.c_str());
    emptyServer->Shutdown();
    rpc.Stop();
    game.reset();
    std::filesystem::remove_all(dir);
    return audit.empty() ? 0 : 1;
}
