// Blocking Stock.getStock round trips on loopback: through RpcComponent's StockClient and on a
// bare generated stub, against the same in-process server. The client wrappers must cost
// nothing measurable: the median ratio of the two must stay at or under 1.05.
#include "main.grpc.pb.h"
#include "net/RpcComponent.h"

#include <benchmark/benchmark.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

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
    benchmark::DoNotOptimize(rpc.StockClient().getStock(id));
    for (auto _ : state)
        benchmark::DoNotOptimize(rpc.StockClient().getStock(id));
}

void BM_GetStockOnBareStub(benchmark::State& state)
{
    auto stub = svc::Stock::NewStub(grpc::CreateChannel(Server().target, grpc::InsecureChannelCredentials()));
    svc::Num id;
    id.set_value(7);
    auto call = [&] {
        grpc::ClientContext context;
        svc::StockDetail reply;
        if (!stub->getStock(&context, id, &reply).ok())
            state.SkipWithError("getStock failed");
        return reply;
    };
    benchmark::DoNotOptimize(call());
    for (auto _ : state)
        benchmark::DoNotOptimize(call());
}

constexpr int kRepetitions = 15;
BENCHMARK(BM_GetStockOnBareStub)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->MinTime(0.2)->UseRealTime();
BENCHMARK(BM_GetStockThroughRpcComponent)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->MinTime(0.2)->UseRealTime();

// Keeps the console output and notes each benchmark's median for the ratio.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians; // seconds
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto bare = reporter.medians.find("BM_GetStockOnBareStub");
    const auto wrapped = reporter.medians.find("BM_GetStockThroughRpcComponent");
    if (bare == reporter.medians.end() || wrapped == reporter.medians.end())
        return 0; // filtered: nothing to compare
    const double ratio = wrapped->second / bare->second;
    std::printf("getStock round trip, median: RpcComponent %.1f us, bare stub %.1f us, ratio %.3f (limit 1.05)\n",
                wrapped->second * 1e6, bare->second * 1e6, ratio);
    return ratio <= 1.05 ? 0 : 1;
}
