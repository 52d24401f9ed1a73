// The common list form filled with 99 rows once the reply is in: the rows stored, the view's
// delegates for the screen made and one frame drawn. Target: one 16 ms frame (median) on the
// software back end.
#include "ScreenBench.h"

#include "lists/CommonListForm.h"
#include "lists/ListRows.h"

namespace {

using namespace com::brindlecove::grpc::service;

StockBriefPage NinetyNineWords()
{
    StockBriefPage page;
    for (int i = 0; i < 99; ++i) {
        StockBrief* stock = page.add_content();
        stock->set_id(i + 1);
        stock->set_name("文字" + std::to_string(i));
        stock->set_status(4);
        stock->set_changepercentage((i % 7 - 3) * 137);
        stock->set_price(1000 + i * 37);
        stock->set_marketvalue(5000000 + i * 91000);
    }
    return page;
}

void BM_ListOf99RowsFilledAfterReply(benchmark::State& state)
{
    ScreenHost host;
    QString error;
    if (!host.Init(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const StockBriefPage reply = NinetyNineWords();
    auto provider = std::make_shared<BaseListDataProvider>("文字列表", [&reply](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        for (const StockBrief& stock : reply.content())
            add(ListRows::Stock(stock));
        co_return;
    });
    CommonListForm* form = host.Open<CommonListForm>(provider);
    if (!form) {
        state.SkipWithError("the list form did not open");
        return;
    }
    screenbench::RenderFrame(host);
    for (auto _ : state) {
        form->Refresh();
        host.Settle();
        screenbench::RenderFrame(host);
    }
    state.counters["rows"] = double(form->RowData().rowCount());
    host.Shutdown();
}
BENCHMARK(BM_ListOf99RowsFilledAfterReply)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    screenbench::Limits()["BM_ListOf99RowsFilledAfterReply"] = 16.0;
    return screenbench::Main(argc, argv);
}
