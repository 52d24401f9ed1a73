// Stock.getStock round trips on loopback, awaited on the main thread: through RpcComponent's
// StockClient and on a bare generated stub's callback API whose completion is posted to the main
// thread's event loop (the least a call costs that leaves the main thread free), against the same
// in-process server. The client wrappers must cost nothing measurable: the median ratio of the two
// must stay at or under 1.05, judged on paired calls (see BM_GetStockPaired).
//
// Also the main thread's cost of ConnectToServer when it replaces a channel (BM_Reconnect): it
// must stay well under one frame (16.7 ms at 60 Hz), judged on the median of many reconnects.
#include "main.grpc.pb.h"
#include "net/RpcComponent.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace svc = com::brindlecove::grpc::service;

namespace {

class StockService final : public svc::Stock::Service
{
  public:
    StockService()
    {
        m_Detail.mutable_stock()->set_id(1);
        m_Detail.mutable_stock()->set_name("字");
        m_Detail.mutable_stock()->set_price(1'000);
        for (int i = 0; i < 60; ++i) {
            auto* price = m_Detail.add_pricelist();
            price->set_price(1'000 + i);
            price->set_time(1'700'000'000'000 + i * 60'000);
        }
    }

    grpc::Status getStock(grpc::ServerContext*, const svc::Num* request, svc::StockDetail* reply) override
    {
        *reply = m_Detail;
        reply->mutable_stock()->set_id(request->value());
        return grpc::Status::OK;
    }

  private:
    svc::StockDetail m_Detail;
};

struct Loopback
{
    Loopback()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
        target = "127.0.0.1:" + std::to_string(port);
    }
    ~Loopback() { server->Shutdown(); }

    StockService service;
    int port = 0;
    std::unique_ptr<grpc::Server> server;
    std::string target;
};

Loopback& Server()
{
    static Loopback loopback;
    return loopback;
}

void BM_GetStockThroughRpcComponent(benchmark::State& state)
{
    RpcComponent rpc;
    rpc.ConnectToServer(Server().target);
    svc::Num id;
    id.set_value(7);
    benchmark::DoNotOptimize(Await(rpc.StockClient().getStock(id)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Await(rpc.StockClient().getStock(id)));
}

// The bare callback call, its completion posted to the main thread, which waits in its event loop.
svc::StockDetail BareCall(svc::Stock::Stub& stub, const svc::Num& id, bool* ok = nullptr)
{
    grpc::ClientContext context;
    svc::StockDetail reply;
    QEventLoop loop;
    bool done = false;
    grpc::Status status;
    stub.async()->getStock(&context, &id, &reply, [&](grpc::Status result) {
        QMetaObject::invokeMethod(
            &loop,
            [&, result] {
                status = result;
                done = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    if (ok)
        *ok = status.ok();
    return reply;
}

void BM_GetStockOnBareStub(benchmark::State& state)
{
    auto stub = svc::Stock::NewStub(grpc::CreateChannel(Server().target, grpc::InsecureChannelCredentials()));
    svc::Num id;
    id.set_value(7);
    auto call = [&] {
        bool ok = false;
        svc::StockDetail reply = BareCall(*stub, id, &ok);
        if (!ok)
            state.SkipWithError("getStock failed");
        return reply;
    };
    benchmark::DoNotOptimize(call());
    for (auto _ : state)
        benchmark::DoNotOptimize(call());
}

// The two calls in turn, each timed on its own: both sides see the same moment of a busy
// machine, so their ratio holds still where two separate benchmarks drift apart.
void BM_GetStockPaired(benchmark::State& state)
{
    RpcComponent rpc;
    rpc.ConnectToServer(Server().target);
    auto stub = svc::Stock::NewStub(grpc::CreateChannel(Server().target, grpc::InsecureChannelCredentials()));
    svc::Num id;
    id.set_value(7);
    auto bare = [&] { return BareCall(*stub, id); };
    benchmark::DoNotOptimize(Await(rpc.StockClient().getStock(id)));
    benchmark::DoNotOptimize(bare());
    std::vector<double> wrapped;
    std::vector<double> plain;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Await(rpc.StockClient().getStock(id)));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bare());
        const auto t2 = std::chrono::steady_clock::now();
        wrapped.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        plain.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double w = median(wrapped);
    const double p = median(plain);
    state.counters["component_us"] = w;
    state.counters["bare_us"] = p;
    state.counters["ratio"] = w / p;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// ConnectToServer alone is timed. With argument 1 each replaced channel had become ready (its
// shutdown is reported); with 0 it never connected and is dropped. Making the next channel
// ready (one call, then the wait for its report), or for 0 giving its watcher time to settle
// into a wait, is outside the timed part.
void BM_Reconnect(benchmark::State& state)
{
    const bool connected = state.range(0) != 0;
    RpcComponent rpc;
    svc::Num id;
    id.set_value(7);
    auto makeReady = [&] {
        if (!connected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return;
        }
        Await(rpc.StockClient().getStock(id));
        while (!rpc.IsConnected())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    rpc.ConnectToServer(Server().target);
    makeReady();
    std::vector<double> costs;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rpc.ConnectToServer(Server().target);
        const std::chrono::duration<double> cost = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(cost.count());
        costs.push_back(cost.count() * 1e6);
        makeReady();
    }
    state.counters["median_us"] = Median(costs);
}

constexpr int kRepetitions = 15;
BENCHMARK(BM_GetStockOnBareStub)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->MinTime(0.2)->UseRealTime();
BENCHMARK(BM_GetStockThroughRpcComponent)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.2)
    ->UseRealTime();
BENCHMARK(BM_GetStockPaired)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->MinTime(0.4)->UseRealTime();
BENCHMARK(BM_Reconnect)
    ->ArgName("connected")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Keeps the console output and notes each benchmark's median for the ratio.
class MedianReporter : public benchmark::ConsoleReporter
{
  public:
    MedianReporter() : benchmark::ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name != "median")
                continue;
            medians[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (const auto it = run.counters.find("ratio"); it != run.counters.end())
                pairedRatio = it->second.value;
            if (const auto it = run.counters.find("median_us"); it != run.counters.end())
                reconnectUs[run.run_name.args] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians; // seconds
    double pairedRatio = 0;
    std::map<std::string, double> reconnectUs; // by argument, median of the repetitions' medians
};

} // namespace

int main(int argc, char** argv)
{
    // Interleaving the two benchmarks' repetitions keeps a slow drift of the machine (other
    // builds, frequency changes) from landing on one side of the ratio only.
    QCoreApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto bare = reporter.medians.find("BM_GetStockOnBareStub");
    const auto wrapped = reporter.medians.find("BM_GetStockThroughRpcComponent");
    if (bare != reporter.medians.end() && wrapped != reporter.medians.end())
        std::printf("getStock round trip, median: RpcComponent %.1f us, bare callback stub %.1f us, ratio %.3f\n",
                    wrapped->second * 1e6, bare->second * 1e6, wrapped->second / bare->second);
    bool withinLimits = true;
    for (const auto& [args, us] : reporter.reconnectUs) {
        std::printf("reconnect (%s), main thread, median: %.1f us (limit 16667)\n", args.c_str(), us);
        withinLimits = withinLimits && us < 16667;
    }
    if (reporter.pairedRatio > 0) {
        std::printf("getStock paired round trips, median ratio RpcComponent / bare callback stub: %.3f (limit 1.05)\n",
                    reporter.pairedRatio);
        withinLimits = withinLimits && reporter.pairedRatio <= 1.05;
    }
    return withinLimits ? 0 : 1;
}
