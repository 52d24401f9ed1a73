// A word's detail screen from the tap on refresh to the filled screen: getStock answered by the
// fake game server on loopback with 240 price points and 10 levels on each side, the texts, the
// seven figures, the chart and the book rebuilt, the avatar looked up (the store has none) and one
// frame drawn. Target: one 16 ms frame (median) on the software back end.
#include "ScreenBench.h"

#include "support/FakeObjectStore.h"
#include "trading/StockDetailForm.h"

#include <QElapsedTimer>

namespace {

using namespace com::brindlecove::grpc::service;

StockDetail BusyWord()
{
    StockDetail detail;
    StockInfo* info = detail.mutable_stock();
    info->set_id(12);
    info->set_name("大模型");
    info->set_description("参数越来越多，问题越答越好。");
    info->set_status(4);
    info->set_price(2480);
    info->set_change(130);
    info->set_changepercentage(553);
    info->set_amount(100000);
    info->set_marketvalue(248000000);
    info->set_followers(321);
    info->set_shareholders(87);
    info->set_ownerid(3);
    info->set_ownername("文豪");
    detail.set_uplimit(2585);
    detail.set_downlimit(2115);
    for (int i = 0; i < 240; ++i)
        detail.add_pricelist()->set_price(2350 + (i * 37) % 260);
    for (int i = 0; i < 10; ++i) {
        PendingPrice* ask = detail.add_pendingselling();
        ask->set_price(2481 + i * 3);
        ask->set_amount(100 + i * 45);
        PendingPrice* bid = detail.add_pendingbuying();
        bid->set_price(2479 - i * 3);
        bid->set_amount(80 + i * 60);
    }
    return detail;
}

void BM_StockDetailTapToFilled(benchmark::State& state)
{
    FakeObjectStore store;
    BuildSettings::Instance().Set(BuildSettings::OssEndpointKey, store.Endpoint());
    BuildSettings::Instance().Set(BuildSettings::OssAccessKeyIdKey, FakeObjectStore::Id);
    BuildSettings::Instance().Set(BuildSettings::OssAccessKeySecretKey, FakeObjectStore::Secret);
    ScreenHost host;
    QString error;
    if (!host.Init(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    host.Connect();
    host.server.SetReply("getStock", BusyWord());
    StockDetailForm* form = host.Open<StockDetailForm>(12);
    if (!form || !form->IsLoaded()) {
        state.SkipWithError("the detail form did not open");
        return;
    }
    QQuickItem* refresh = host.FormNode("StockDetailForm", "Top/Refresh");
    screenbench::RenderFrame(host);
    double handlerMs = 0, frameMs = 0, eventsMs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        host.Click(refresh);
        handlerMs += clock.nsecsElapsed() / 1e6;
        clock.start();
        QCoreApplication::processEvents();
        eventsMs += clock.nsecsElapsed() / 1e6;
        clock.start();
        benchmark::DoNotOptimize(host.window.grabWindow());
        frameMs += clock.nsecsElapsed() / 1e6;
    }
    // Where the time goes: the tap's handler (the call and the rebuild) and the frame after it.
    state.counters["handler_ms"] = benchmark::Counter(handlerMs, benchmark::Counter::kAvgIterations);
    state.counters["events_ms"] = benchmark::Counter(eventsMs, benchmark::Counter::kAvgIterations);
    state.counters["frame_ms"] = benchmark::Counter(frameMs, benchmark::Counter::kAvgIterations);
    state.counters["points"] = double(form->Stock().pricelist_size());
    host.Shutdown();
    BuildSettings::Instance().Reset();
}
BENCHMARK(BM_StockDetailTapToFilled)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    screenbench::Limits()["BM_StockDetailTapToFilled"] = 16.0;
    return screenbench::Main(argc, argv);
}
