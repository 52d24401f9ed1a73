// The market tab against a fake game server on loopback, with a world the size of the demo's (five
// sections, 27 topics with figures, 58 words on the board). "Filled" is the screen rebuilt and one
// frame drawn.
//   BM_MarketBoardShownAfterReply  a board's reply in hand: totals, every section and box anew
//   BM_MarketBoardSwitchFilled     tap on the board switch: the blocking call on loopback, then the above
//   BM_MarketBoardListFilled       tap on the board's "all words": the list form opened with 58 rows
// Target: one 16 ms frame (median) on the software back end after the reply; the taps also carry
// the round trip, which a loaded machine stretches, so they are reported without a limit.
#include "ScreenBench.h"

#include "lists/CommonListForm.h"
#include "market/MainForm.h"
#include "market/MainMarketTab.h"

namespace {

using namespace com::brindlecove::grpc::service;

const QString Tab = QStringLiteral("Content/MainMarketTab/");

void FillWorld(ScreenHost& host)
{
    const std::vector<std::pair<const char*, std::vector<const char*>>> sections = {
        {"文学", {"诗词", "成语", "小说", "散文", "典故", "神话", "对联"}},
        {"生活", {"美食", "旅行", "家居", "节日", "健康"}},
        {"科技", {"互联网", "人工智能", "游戏", "航天", "数码"}},
        {"娱乐", {"影视", "音乐", "综艺", "动漫", "明星"}},
        {"体育", {"足球", "篮球", "电竞", "武术", "棋牌"}},
    };
    AllTopicInfo catalogue;
    BoardStaticsInfo board;
    board.set_count(58);
    board.set_amount(1234567);
    board.set_value(98765432100);
    for (size_t s = 0; s < sections.size(); ++s) {
        const int sectionId = int(s) + 1;
        TopicInfo* section = catalogue.add_content();
        section->set_id(sectionId);
        section->set_name(sections[s].first);
        for (size_t t = 0; t < sections[s].second.size(); ++t) {
            TopicInfo* topic = catalogue.add_content();
            topic->set_id(sectionId * 100 + int(t) + 1);
            topic->set_name(sections[s].second[t]);
            topic->set_parentid(sectionId);
            TopicMarketData* data = board.add_topicdata();
            data->set_id(topic->id());
            data->set_diff(int(t % 3) * 700 - 700);
            data->set_diffpercentage(int(t % 3) * 45 - 45);
            data->set_marketvalue(3000000 + int64_t(t) * 170000);
            data->set_collecting(120000);
            data->set_preparing(800);
        }
    }
    host.gameData.StoreTopicCatalogue(catalogue);
    host.server.SetReply("boardStatistic", board);

    StockBriefPage words;
    for (int i = 0; i < 58; ++i) {
        StockBrief* stock = words.add_content();
        stock->set_id(i + 1);
        stock->set_name("文字" + std::to_string(i));
        stock->set_status(4);
        stock->set_changepercentage((i % 7 - 3) * 137);
        stock->set_price(1000 + i * 37);
        stock->set_marketvalue(5000000 + i * 91000);
    }
    host.server.SetReply("getTopicStock", words);
}

// The main form on the market tab, or null with the benchmark skipped.
MainForm* OpenMarket(ScreenHost& host, benchmark::State& state)
{
    QString error;
    if (!host.Init(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return nullptr;
    }
    host.Connect();
    FillWorld(host);
    MainForm* form = host.Open<MainForm>();
    if (!form) {
        state.SkipWithError("the main form did not open");
        return nullptr;
    }
    // Past the fade-in: a see-through form takes no taps.
    ScreenHost::Step(0.4f, 2);
    screenbench::RenderFrame(host);
    host.Click(host.FormNode("MainForm", "Bottom/2"));
    screenbench::RenderFrame(host);
    if (host.FormNode("MainForm", Tab + "Section2/Scroll View/Viewport/Content/Topics")->childItems().isEmpty()) {
        state.SkipWithError("the market tab shows no sections");
        return nullptr;
    }
    return form;
}

void BM_MarketBoardShownAfterReply(benchmark::State& state)
{
    ScreenHost host;
    MainForm* form = OpenMarket(host, state);
    if (!form)
        return;
    TopicClient::Num request;
    request.set_value(3);
    const TopicClient::BoardStaticsInfo reply = Await(host.rpc.TopicClient().boardStatistic(request));
    int board = 3;
    for (auto _ : state) {
        form->MarketTab().ShowBoard(reply, board);
        screenbench::RenderFrame(host);
        board = board == 3 ? 1 : 3;
    }
    host.Shutdown();
}
BENCHMARK(BM_MarketBoardShownAfterReply)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

void BM_MarketBoardSwitchFilled(benchmark::State& state)
{
    ScreenHost host;
    if (!OpenMarket(host, state))
        return;
    QQuickItem* button = host.FormNode("MainForm", Tab + "Section1/Board");
    for (auto _ : state) {
        host.Click(button);
        screenbench::RenderFrame(host);
    }
    state.counters["sections"] =
        double(host.FormNode("MainForm", Tab + "Section2/Scroll View/Viewport/Content/Topics")->childItems().size());
    host.Shutdown();
}
BENCHMARK(BM_MarketBoardSwitchFilled)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

void BM_MarketBoardListFilled(benchmark::State& state)
{
    ScreenHost host;
    if (!OpenMarket(host, state))
        return;
    QQuickItem* seeAll = host.FormNode("MainForm", Tab + "Section2/Scroll View/Viewport/Content/Statistics/Panel/SeeMore");
    // The first opening compiles the list's layout; later ones reuse the instance, as in play.
    host.Click(seeAll);
    if (!ScreenHost::WaitFor([&] { return host.Shown<CommonListForm>() != nullptr; })) {
        state.SkipWithError("the board list did not open");
        return;
    }
    host.Shown<CommonListForm>()->Close(true);
    QCoreApplication::processEvents();
    int rows = 0;
    for (auto _ : state) {
        host.Click(seeAll);
        ScreenHost::WaitFor([&] { return host.Shown<CommonListForm>() != nullptr; });
        CommonListForm* list = host.Shown<CommonListForm>();
        screenbench::RenderFrame(host);
        state.PauseTiming();
        if (!list) {
            state.SkipWithError("the board list did not open");
            break;
        }
        rows = list->RowData().rowCount();
        list->Close(true);
        QCoreApplication::processEvents();
        // The main form comes back with a fade once the list is gone.
        ScreenHost::Step(0.4f, 2);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    host.Shutdown();
}
BENCHMARK(BM_MarketBoardListFilled)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    screenbench::Limits()["BM_MarketBoardShownAfterReply"] = 16.0;
    return screenbench::Main(argc, argv);
}
