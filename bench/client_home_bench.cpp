// Tap to screen filled on the main form, against the fake game server on loopback: the home tab shown
// again (its Account.getInfo, the texts, one frame) and the ranking opened from it (the list form,
// its Account.getRanking of 99 players, the rows on screen, one frame). Both include the round trip;
// target: one 16 ms frame (median) on the software back end. And the tutorial's skip control placed
// over the home tab (every control of the forms looked at, the places along the top and the bottom
// bar weighed), which a run does four times a second: target an eighth of a frame, 2 ms.
#include "ScreenBench.h"

#include "lists/CommonListForm.h"
#include "market/MainForm.h"
#include "tutorial/GuideLayer.h"
#include "tutorial/TutorialGuideController.h"
#include "tutorial/TutorialQml.h"

#include <QQmlComponent>

static void LoadShellResources()
{
    Q_INIT_RESOURCE(app);
}

namespace {

using namespace com::brindlecove::grpc::service;

// Stands in for the player's account twice: as the server's getInfo reply and as the client's own
// copy, so both hold the same values.
AccountInfo Account()
{
    AccountInfo account;
    account.set_id(42);
    account.set_name("墨客");
    account.set_assets(123456789);
    account.set_balance(2000000);
    account.set_canwatchad(1);
    for (int i = 0; i < 5; ++i) {
        StockAttribute* holding = account.add_highestholding();
        holding->set_stockname("文字" + std::to_string(i));
        // Falls with each holding, from 120000 through 60000, 40000 and 30000 to 24000, so the
        // list is already in descending order.
        holding->set_amount(120000 / (i + 1));
    }
    return account;
}

UserPage NinetyNinePlayers()
{
    UserPage page;
    for (int i = 0; i < 99; ++i) {
        AccountBrief* user = page.add_content();
        user->set_id(i + 1);
        user->set_name("词友" + std::to_string(i));
        // Strictly descending and positive to the end: the last player, i = 98, has 90000000 -
        // 71638000 = 18362000.
        user->set_assets(90000000 - i * 731000);
    }
    return page;
}

struct MainScreen
{
    ScreenHost host;
    MainForm* form = nullptr;

    // On failure the benchmark is already marked as skipped, so the caller only has to return.
    // Replies and account data are in place before the form opens, since opening it may already
    // use them.
    bool Start(benchmark::State& state)
    {
        QString error;
        if (!host.Init(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            return false;
        }
        host.settings->SetInt(MainForm::GuideKey, 1);
        host.Connect();
        host.server.SetReply("getInfo", Account());
        host.server.SetReply("getRanking", NinetyNinePlayers());
        host.gameData.accountInfo = std::make_shared<AccountInfo>(Account());
        form = host.Open<MainForm>();
        if (!form) {
            state.SkipWithError("the main form did not open");
            return false;
        }
        // Draws the first frame here, outside the timed loop, so that one-time set-up is not
        // measured.
        screenbench::RenderFrame(host);
        return true;
    }
    QQuickItem* Node(const QString& path) const { return host.FormNode("MainForm", path); }
};

// Leaves for the settings tab with the clock paused, then times only the tap back to home and the
// frame after it.
void BM_HomeTabShownAgainAndFilled(benchmark::State& state)
{
    MainScreen screen;
    if (!screen.Start(state))
        return;
    QQuickItem* home = screen.Node("Bottom/1");
    QQuickItem* setting = screen.Node("Bottom/Setting");
    for (auto _ : state) {
        state.PauseTiming();
        screen.host.Click(setting);
        screenbench::RenderFrame(screen.host);
        state.ResumeTiming();
        screen.host.Click(home);
        screenbench::RenderFrame(screen.host);
    }
    // A total for the whole run, not per iteration; it also counts requests made while the form
    // opened.
    state.counters["getInfo"] = double(screen.host.server.CallCount("getInfo"));
    screen.host.Shutdown();
}
// The median exists only because of the repetitions. Real time is needed because CPU time would
// miss waiting for the reply.
BENCHMARK(BM_HomeTabShownAgainAndFilled)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_RankingOpenedAndFilled(benchmark::State& state)
{
    MainScreen screen;
    if (!screen.Start(state))
        return;
    QQuickItem* ranking = screen.Node("Content/MainHomeTab/Section3/Ranking");
    int rows = 0;
    for (auto _ : state) {
        screen.host.Click(ranking);
        CommonListForm* list = nullptr;
        // The condition also stores the form it finds, so list stays null if the wait runs out.
        ScreenHost::WaitFor([&] { return (list = screen.host.Shown<CommonListForm>()) != nullptr; });
        screenbench::RenderFrame(screen.host);
        state.PauseTiming();
        if (!list) {
            state.SkipWithError("the ranking did not open");
            break;
        }
        rows = list->RowData().rowCount();
        list->Close(true);
        // The old list must be gone before the next tap, or the next wait would find it at once
        // and time nothing.
        ScreenHost::WaitFor([&] { return screen.host.Shown<CommonListForm>() == nullptr; });
        screenbench::RenderFrame(screen.host);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    screen.host.Shutdown();
}
BENCHMARK(BM_RankingOpenedAndFilled)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_TutorialSkipPlacedOverTheHomeTab(benchmark::State& state)
{
    MainScreen screen;
    if (!screen.Start(state))
        return;
    LoadShellResources();
    TutorialQml::RegisterTypes();
    QQmlComponent component(&screen.host.qml, QUrl(QStringLiteral("qrc:/app/qml/TutorialLayer.qml")));
    auto* layer = qobject_cast<GuideLayer*>(component.create());
    if (!layer) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    layer->setParentItem(screen.host.guideLayer->parentItem());
    layer->setSize(QSizeF(1080, 1920));
    auto* controller = layer->findChild<TutorialGuideController*>();
    QQuickItem* skip = layer->findChild<QQuickItem*>(QStringLiteral("Skip"));
    if (!controller || !skip) {
        state.SkipWithError("the tutorial layer has no controller or skip control");
        return;
    }
    qsizetype controls = 0;
    // Past the form's fade-in: a see-through form has nothing to press.
    screen.host.Step(0.4f, 2);
    for (auto _ : state) {
        TutorialGuideController::SkipScreen screenNow;
        screenNow.size = layer->size();
        screenNow.skipSize = skip->size();
        screenNow.controls = controller->ControlRects();
        controls = screenNow.controls.size();
        benchmark::DoNotOptimize(TutorialGuideController::ChooseSkipPlace(screenNow));
    }
    state.counters["controls"] = double(controls);
    delete layer;
    screen.host.Shutdown();
}
BENCHMARK(BM_TutorialSkipPlacedOverTheHomeTab)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    screenbench::Limits()["BM_HomeTabShownAgainAndFilled"] = 16.0;
    screenbench::Limits()["BM_RankingOpenedAndFilled"] = 16.0;
    screenbench::Limits()["BM_TutorialSkipPlacedOverTheHomeTab"] = 2.0;
    return screenbench::Main(argc, argv);
}
