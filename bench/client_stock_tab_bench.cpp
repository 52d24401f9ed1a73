// The stock tab from a tap to the screen filled: the tap on the bottom bar (or on the watched/held
// switch) delivered through the window, the blocking call to a game server on loopback, the rows in
// sight made by the tab's recycling view and one frame drawn. The server is the tests' fake one,
// answering a page of words at once, so the figure is the client's share of the wait. Target: 50 ms
// (median) for a player watching 30 words, on the software back end.
//
// And a reply in hand to the screen filled, for 1,000 words and for 30: the rows stored, the view's
// rows for the screen made and one frame drawn. Targets: 1,000 words within one 16 ms frame, and at
// most 1.5 times what 30 words cost in the same run (the rows out of sight cost next to nothing).
#include "ScreenBench.h"

#include "market/MainForm.h"
#include "market/MainStockTab.h"

namespace {

using namespace com::brindlecove::grpc::service;

StockBriefPage Words(int count)
{
    StockBriefPage page;
    const char* names[] = {"春风", "秋水", "明月", "青山", "流云", "细雨", "长河", "落霞", "孤鹜", "松涛"};
    for (int i = 0; i < count; ++i) {
        StockBrief* stock = page.add_content();
        stock->set_id(i + 1);
        stock->set_name(names[i % 10]);
        stock->set_status(i % 5 == 0 ? 1 : 4);
        stock->set_changepercentage((i % 7 - 3) * 137);
        stock->set_price(1000 + i * 37);
        stock->set_marketvalue(5000000 + i * 91000);
        stock->set_owner(i % 9 == 0 ? 42 : 7);
    }
    return page;
}

struct StockTabHost
{
    bool Start(benchmark::State& state, int words)
    {
        QString error;
        if (!host.Init(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            return false;
        }
        host.Connect();
        host.gameData.accountInfo = std::make_shared<AccountInfo>();
        host.gameData.accountInfo->set_id(42);
        host.server.SetReply("myWatch", Words(words));
        host.server.SetReply("myHolding", Words(words));
        main = host.Open<MainForm>();
        if (!main) {
            state.SkipWithError("the main form did not open");
            return false;
        }
        screenbench::RenderFrame(host);
        return true;
    }
    QQuickItem* Bar(const char* button) const { return host.FormNode("MainForm", QStringLiteral("Bottom/") + button); }

    ScreenHost host;
    MainForm* main = nullptr;
};

void BM_StockTabFilledAfterTap(benchmark::State& state, int words)
{
    StockTabHost tab;
    if (!tab.Start(state, words))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        tab.host.Click(tab.Bar("1"));
        screenbench::RenderFrame(tab.host);
        state.ResumeTiming();
        tab.host.Click(tab.Bar("3"));
        screenbench::RenderFrame(tab.host);
    }
    state.counters["items"] = double(tab.main->StockTab().Items().size());
    tab.host.Shutdown();
}
BENCHMARK_CAPTURE(BM_StockTabFilledAfterTap, Words30, 30)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StockTabFilledAfterTap, Words99, 99)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StockTabFilledAfterTap, Words1000, 1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The list started over with a reply (as a switch to the other list does), then one frame.
void BM_StockTabFilledAfterReply(benchmark::State& state, int words)
{
    StockTabHost tab;
    if (!tab.Start(state, 30))
        return;
    tab.host.Click(tab.Bar("3"));
    screenbench::RenderFrame(tab.host);
    MainStockTab& stocks = tab.main->StockTab();
    const StockBriefPage reply = Words(words);
    for (auto _ : state) {
        state.PauseTiming();
        StockBriefPage page = reply;
        state.ResumeTiming();
        stocks.Show(std::move(page), {}, true);
        screenbench::RenderFrame(tab.host);
    }
    state.counters["words"] = double(stocks.Words().Count());
    state.counters["rows made"] = double(stocks.Items().size());
    tab.host.Shutdown();
}
BENCHMARK_CAPTURE(BM_StockTabFilledAfterReply, Words30, 30)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StockTabFilledAfterReply, Words1000, 1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_StockTabSwitchFilledAfterTap(benchmark::State& state)
{
    StockTabHost tab;
    if (!tab.Start(state, 30))
        return;
    tab.host.Click(tab.Bar("3"));
    screenbench::RenderFrame(tab.host);
    QQuickItem* toggle = tab.host.FormNode("MainForm", "Content/MainStockTab/" + MainStockTab::ContentPath + "1");
    for (auto _ : state) {
        tab.host.Click(toggle);
        screenbench::RenderFrame(tab.host);
    }
    state.counters["items"] = double(tab.main->StockTab().Items().size());
    tab.host.Shutdown();
}
BENCHMARK(BM_StockTabSwitchFilledAfterTap)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    screenbench::Limits()["BM_StockTabFilledAfterTap/Words30"] = 50.0;
    screenbench::Limits()["BM_StockTabSwitchFilledAfterTap"] = 50.0;
    screenbench::Limits()["BM_StockTabFilledAfterReply/Words1000"] = 16.0;
    screenbench::Ratios().push_back(
        {"BM_StockTabFilledAfterReply/Words1000", "BM_StockTabFilledAfterReply/Words30", 1.5});
    return screenbench::Main(argc, argv);
}
