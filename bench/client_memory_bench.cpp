// Resident memory over a long session: 1,000 cycles of opening a word's detail screen (getStock
// answered by the fake game server on loopback, chart and book drawn), a list of 30 rows and a
// dialog, each drawn once and closed with its fade, as a player opening and closing screens for an
// evening. Counters: VmRSS after the first 50 cycles (the caches and pools warm) and after all
// of them, and the growth per cycle in between, which should be noise.
#include "ScreenBench.h"

#include "lists/CommonListForm.h"
#include "lists/ListRows.h"
#include "support/FakeObjectStore.h"
#include "trading/StockDetailForm.h"
#include "ui/DialogForm.h"
#include "ui/UIExtension.h"

#include <QFile>

namespace {

using namespace com::brindlecove::grpc::service;

constexpr int Cycles = 1000;
constexpr int WarmCycles = 50;

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

StockDetail Word()
{
    StockDetail detail;
    StockInfo* info = detail.mutable_stock();
    info->set_id(12);
    info->set_name("大模型");
    info->set_description("参数越来越多，问题越答越好。");
    info->set_status(4);
    info->set_price(2480);
    info->set_amount(100000);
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

// Closes with the fade, run on the frame clock to its end.
void CloseAndFade(UGuiForm* form)
{
    if (form)
        form->Close();
    ScreenHost::Step(0.1f, 5);
    QCoreApplication::processEvents();
    // What the event loop of the client does between turns: objects let go of with deleteLater die.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OpenAndCloseDetailListDialog(benchmark::State& state)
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
    host.server.SetReply("getStock", Word());
    StockBriefPage words;
    for (int i = 0; i < 30; ++i) {
        StockBrief* stock = words.add_content();
        stock->set_id(i + 1);
        stock->set_name("文字" + std::to_string(i));
        stock->set_status(4);
        stock->set_price(1000 + i * 37);
    }
    const long atStart = ResidentKiB();
    long warm = 0;
    int cycle = 0;
    // Which screens a cycle opens: 1 the detail, 2 the list, 4 the dialog; apart, a growth is named.
    const int64_t screens = state.range(0);
    for (auto _ : state) {
        StockDetailForm* detail = nullptr;
        if (screens & 1) {
            detail = host.Open<StockDetailForm>(12);
            screenbench::RenderFrame(host);
            CloseAndFade(detail);
        }

        CommonListForm* list = nullptr;
        if (screens & 2) {
            auto provider =
                std::make_shared<BaseListDataProvider>("文字列表", [&words](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
                    for (const StockBrief& stock : words.content())
                        add(ListRows::Stock(stock));
                    co_return;
                });
            list = host.Open<CommonListForm>(provider);
            screenbench::RenderFrame(host);
            CloseAndFade(list);
        }
        if (screens & 4) {
            DialogParams params;
            params.Mode = 2;
            params.Title = QStringLiteral("撤销这笔委托？");
            params.Message = QStringLiteral("文字3 买入 · 挂单中 · 单价1.111 × 1字");
            UIExtension::OpenDialog(&host.ui, std::move(params));
            ScreenHost::WaitFor([&] { return host.Shown<DialogForm>() != nullptr; });
            screenbench::RenderFrame(host);
            CloseAndFade(host.Shown<DialogForm>());
        }
        if (((screens & 1) && !detail) || ((screens & 2) && !list)) {
            state.SkipWithError("a form did not open");
            break;
        }
        if (++cycle == WarmCycles)
            warm = ResidentKiB();
    }
    const long atEnd = ResidentKiB();
    state.counters["rss_start_kib"] = double(atStart);
    state.counters["rss_warm_kib"] = double(warm);
    state.counters["rss_end_kib"] = double(atEnd);
    state.counters["growth_per_cycle_kib"] = double(atEnd - warm) / double(cycle - WarmCycles);
    host.Shutdown();
}
BENCHMARK(BM_OpenAndCloseDetailListDialog)
    ->Arg(7)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Cycles)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return screenbench::Main(argc, argv);
}
