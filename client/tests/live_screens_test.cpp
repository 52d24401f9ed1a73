#include "support/ScreenFixture.h"

#include "engine/NodePath.h"
#include "engine/SignalRelay.h"
#include "lists/CommonListForm.h"
#include "lists/ListProviders.h"
#include "market/MainForm.h"
#include "market/MainHomeTab.h"
#include "market/MainStockTab.h"
#include "social/InformationForm.h"
#include "trading/StockChartPanel.h"
#include "trading/StockDetailForm.h"

#include <QElapsedTimer>
#include <QtCharts/QLineSeries>

#include <thread>

// The screens as the live stream moves them, with no tap: the word page, list rows, the stock tab,
// home's assets and the inbox's count, from what the fake server pushes.
namespace {

using namespace com::brindlecove::grpc::service;
namespace ext = zishi::ext::v1;
using namespace std::chrono_literals;

constexpr int Me = 42;

ext::Quote Quote(int32_t word, int64_t price, int64_t prevClose = 1000)
{
    ext::Quote q;
    q.set_stock_id(word);
    q.set_name("春眠");
    q.set_status(4);
    q.set_price(price);
    q.set_prev_close(prevClose);
    q.set_change(price - prevClose);
    q.set_change_percent(static_cast<int32_t>((price - prevClose) * 10000 / prevClose));
    q.set_market_value(price * 100);
    q.set_shareholders(35);
    return q;
}

ext::Update With(std::initializer_list<ext::Quote> quotes)
{
    ext::Update u;
    for (const ext::Quote& q : quotes)
        *u.add_quotes() = q;
    return u;
}

StockBrief Brief(int id, const char* name, int64_t price)
{
    StockBrief s;
    s.set_id(id);
    s.set_name(name);
    s.set_status(4);
    s.set_price(price);
    s.set_marketvalue(price * 100);
    return s;
}

class LiveScreens : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        server.SetLive(true);
        Connect();
        gameData.accountInfo = std::make_shared<AccountInfo>();
        gameData.accountInfo->set_id(Me);
        gameData.marketExtension = true;
        server.SetReply("positions", ext::Positions());
        gameData.live->SetNoticesFile(prefsDir.filePath("live-notices.json"));
        gameData.live->Reset(Me);
        gameData.live->Attach(&rpc.LiveStream());
        rpc.StartLiveStream();
        ASSERT_TRUE(server.WaitForLiveStreams(1));
    }
    void TearDown() override
    {
        gameData.live->Attach(nullptr);
        ScreenFixture::TearDown();
    }

    // The last screen the client said it shows, once `ok` accepts it.
    bool ScreenShows(const std::function<bool(const ext::Screen&)>& ok)
    {
        return WaitFor([&] {
            const auto screens = server.Requests<ext::Screen>("live");
            return !screens.empty() && ok(screens.back());
        });
    }
    static bool Lists(const ext::Screen& s, std::vector<int32_t> words)
    {
        std::vector<int32_t> shown(s.words().begin(), s.words().end());
        std::sort(shown.begin(), shown.end());
        std::sort(words.begin(), words.end());
        return shown == words;
    }
    QString Text(const QString& form, const QString& path) const { return TextOf(FormNode(form, path)); }
};

StockDetail Word(int id)
{
    StockDetail detail;
    StockInfo* info = detail.mutable_stock();
    info->set_id(id);
    info->set_name("春眠");
    info->set_status(4);
    info->set_price(1200);
    info->set_change(200);
    info->set_changepercentage(2000);
    info->set_amount(100000);
    info->set_marketvalue(120000000);
    info->set_shareholders(34);
    for (int64_t price : {1000, 1200})
        detail.add_pricelist()->set_price(price);
    return detail;
}

} // namespace

TEST_F(LiveScreens, TheWordPageFollowsItsPriceBookPositionAndChartAndFlashesTheMove)
{
    server.SetReply("getStock", Word(12));
    ASSERT_TRUE(Open<StockDetailForm>(12));
    Frame();
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return s.open_word() == 12; }));
    const QString quote = "Scroll/Content/Quote/";
    ASSERT_EQ(Text("StockDetailForm", quote + "Price"), "1.2");

    ext::Update u = With({Quote(12, 1300)});
    ext::Book* book = u.mutable_book();
    book->set_stock_id(12);
    for (auto [price, amount] : {std::pair{1250, 10}, {1240, 5}}) {
        ext::BookLevel* level = book->add_bids();
        level->set_price(price);
        level->set_amount(amount);
    }
    ext::BookLevel* ask = book->add_asks();
    ask->set_price(1310);
    ask->set_amount(7);
    ext::Position* position = u.mutable_position();
    position->set_stock_id(12);
    position->set_amount(300);
    position->set_cost(300'000);
    position->set_average_cost(1000);
    server.PushLive(u);

    ASSERT_TRUE(WaitFor([&] { return Text("StockDetailForm", quote + "Price") == "1.3"; })) << "no tap";
    EXPECT_EQ(Text("StockDetailForm", quote + "Change"), "+0.3  +30%");
    QQuickItem* card = FormNode("StockDetailForm", "Scroll/Content/Quote");
    EXPECT_EQ(card->property("flashDirection").toInt(), 1);
    const int flashes = card->property("flashSerial").toInt();
    EXPECT_GT(flashes, 0);
    QLineSeries* line =
        StockChartPanel::ChartSeries(FormNode("StockDetailForm", "Scroll/Content/ChartCard/Chart"), "serie1");
    ASSERT_TRUE(line);
    ASSERT_EQ(line->count(), 3) << "the trade is the chart's last point";
    EXPECT_DOUBLE_EQ(line->points().last().y(), 1.3);
    Frame();
    QQuickItem* bids = FormNode("StockDetailForm", "Scroll/Content/Book/Buy");
    QStringList prices;
    for (QQuickItem* row : bids->childItems())
        if (row->objectName().endsWith("(Clone)"))
            prices << TextOf(engine::NodePath::Find(row, "Price"));
    EXPECT_EQ(prices.size(), 2);
    EXPECT_TRUE(prices.contains("1.25") && prices.contains("1.24")) << prices.join(",").toStdString();
    EXPECT_EQ(Text("StockDetailForm", "Scroll/Content/Position/Row/Amount/Value"), "300");
    EXPECT_EQ(Text("StockDetailForm", "Scroll/Content/Position/Row/Profit/Value"), "+90") << "300 at 1.3, cost 300";
    EXPECT_TRUE(FormNode("StockDetailForm", "Scroll/Content/Position")->isVisible());

    // Down: the other flash. A figure that did not move (the volume) flashes nothing.
    server.PushLive(With({Quote(12, 1100)}));
    ASSERT_TRUE(WaitFor([&] { return Text("StockDetailForm", quote + "Price") == "1.1"; }));
    EXPECT_EQ(card->property("flashDirection").toInt(), -1);
    EXPECT_EQ(card->property("flashSerial").toInt(), flashes + 1);
    ext::Quote same = Quote(12, 1100);
    same.set_volume(77);
    server.PushLive(With({same}));
    std::this_thread::sleep_for(400ms);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(card->property("flashSerial").toInt(), flashes + 1);

    // A busy word redraws the page at most about four times a second.
    int redraws = 0;
    engine::SignalRelay::Connect(FormNode("StockDetailForm", quote + "Price"), "textChanged(QString)",
                                 [&] { ++redraws; });
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 40; ++i) {
        server.PushLive(With({Quote(12, 1000 + i * 3)}));
        WaitFor([] { return false; }, 25);
    }
    WaitFor([] { return false; }, 300);
    const double seconds = double(t.elapsed()) / 1000.0;
    EXPECT_GE(redraws, 2);
    EXPECT_LE(redraws, int(4 * seconds) + 2) << redraws << " redraws in " << seconds << " s";
    EXPECT_EQ(Text("StockDetailForm", quote + "Price"), "1.117") << "the last price";

    Shown<StockDetailForm>()->Close(true);
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return s.open_word() == 0; })) << "a closed page shows none";
}

TEST_F(LiveScreens, ListRowsInSightFollowTheirWordsInPlace)
{
    StockBriefPage page;
    *page.add_content() = Brief(1, "春风", 1000);
    *page.add_content() = Brief(2, "秋水", 2000);
    server.SetReply("getTopicStock", page);
    CommonListForm* form = Open<CommonListForm>(ListProviders::BoardStocks([] { return 4; }));
    ASSERT_TRUE(form);
    Frame();
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return Lists(s, {1, 2}); })) << "the rows in sight";
    const QString rows = "Window/Scroll View/Viewport/List/CommonListItem(Clone)";

    server.PushLive(With({Quote(2, 2500, 2000), Quote(9, 1)}));
    ASSERT_TRUE(WaitFor([&] { return form->RowData().Row(1)->Right == "2.5"; }));
    EXPECT_EQ(form->RowData().Row(0)->Right, "1") << "the other row stays";
    EXPECT_EQ(form->RowData().Row(1)->Flash, 1) << "up from the price on screen";
    EXPECT_EQ(form->RowData().Row(1)->Trend, 1);
    EXPECT_TRUE(form->RowData().Row(1)->Description.contains("+25%"));
    server.PushLive(With({Quote(2, 2400, 2000)}));
    ASSERT_TRUE(WaitFor([&] { return form->RowData().Row(1)->Right == "2.4"; }));
    EXPECT_EQ(form->RowData().Row(1)->Flash, -1);
    EXPECT_EQ(form->RowData().Row(1)->FlashSerial, 2);
    Frame();
    QStringList shown;
    for (QQuickItem* row : form->Rows())
        shown << TextOf(engine::NodePath::Find(row, "Right"));
    EXPECT_EQ(shown, (QStringList{"1", "2.4"})) << "the rows on screen, changed in place";
    EXPECT_EQ(form->Rows().size(), 2);

    form->Close(true);
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return s.words_size() == 0; }));
}

TEST_F(LiveScreens, TheStockTabsRowsAndHomesAssetsFollowWhileInSight)
{
    server.SetReply("myWatch", [] {
        StockBriefPage page;
        *page.add_content() = Brief(5, "明月", 500);
        return page;
    }());
    AccountInfo info;
    info.set_id(Me);
    info.set_assets(2'000'000);
    info.set_balance(1'500'000);
    server.SetReply("getInfo", info);
    gameData.accountInfo = std::make_shared<AccountInfo>(info);
    server.SetReply("assetHistory", ext::AssetHistory());
    MainForm* main = Open<MainForm>();
    ASSERT_TRUE(main);
    Frame();
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return s.assets(); })) << "home shows the assets";
    const QString assets = "Content/MainHomeTab/Section2/Left/Assets/Value";
    EXPECT_EQ(Text("MainForm", assets), "2000");
    ext::Update u;
    u.mutable_assets()->set_assets(2'345'000);
    u.mutable_assets()->set_balance(1'400'000);
    server.PushLive(u);
    ASSERT_TRUE(WaitFor([&] { return Text("MainForm", assets) == "2345"; }));
    EXPECT_EQ(Text("MainForm", "Content/MainHomeTab/Section2/Left/Balance/Value"), "1400");

    Click(FormNode("MainForm", "Bottom/3"));
    Frame();
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return !s.assets() && Lists(s, {5}); }))
        << "the stock tab's rows instead of home's assets";
    server.PushLive(With({Quote(5, 650, 500)}));
    ASSERT_TRUE(WaitFor([&] {
        const auto items = main->StockTab().Items();
        return !items.isEmpty() && items[0]->textPrice.Text() == "0.65";
    }));
    EXPECT_EQ(main->StockTab().Items()[0]->textChange.Text(), "+30%");

    Click(FormNode("MainForm", "Bottom/1"));
    Frame();
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return s.assets() && s.words_size() == 0; }));
}

TEST_F(LiveScreens, AnOwnFillIsToldCountedOnTheBadgesAndKeptInTheInbox)
{
    QObject::connect(gameData.live.get(), &LiveMarket::NoticeAdded, &toasts,
                     [this](const QString& text) { toasts.Show(text); });
    MainForm* main = Open<MainForm>();
    ASSERT_TRUE(main);
    Frame();
    ext::Update u;
    ext::OrderEvent* order = u.add_orders();
    order->set_order_id(3);
    order->set_name("国潮");
    order->set_type(1);
    order->set_price(260);
    order->set_amount(100);
    order->set_filled(100);
    order->set_traded(25'400);
    order->set_status(2);
    u.mutable_inbox()->set_unread(2);
    server.PushLive(u);
    ASSERT_TRUE(WaitFor([&] { return Toasts().contains("买入 国潮 100字 @0.254 已成交"); }))
        << Toasts().join('|').toStdString();
    QQuickItem* badge = FormNode("MainForm", "Bottom/4/Badge");
    ASSERT_TRUE(badge);
    ASSERT_TRUE(WaitFor([&] { return badge->property("count").toInt() == 3; })) << "two messages and the notice";
    EXPECT_TRUE(badge->isVisible());

    Click(FormNode("MainForm", "Bottom/4"));
    Frame();
    EXPECT_EQ(FormNode("MainForm", "Content/MainSocialTab/Header/MessageButton/Badge")->property("count").toInt(), 3);
    MessageInfo message;
    message.set_id(9);
    message.set_content("词友1（000001）赠送给你70文气");
    message.set_time(1000);
    MessagePage one;
    *one.mutable_content() = message;
    server.QueueReply("getMessages", one);
    server.SetReply("getMessages", MessagePage());
    InformationForm* inbox = Open<InformationForm>();
    ASSERT_TRUE(inbox);
    Frame();
    ASSERT_EQ(inbox->Messages().Count(), 2);
    EXPECT_EQ(inbox->Messages().Row(0)->content(), "买入 国潮 100字 @0.254 已成交") << "newest first";
    EXPECT_EQ(inbox->Messages().Row(1)->content(), message.content());
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return s.read_message_id() == 9; }))
        << "the server hears what was read";
    ext::Update read;
    read.mutable_inbox()->set_unread(0);
    server.PushLive(read);
    ASSERT_TRUE(WaitFor([&] { return badge->property("count").toInt() == 0; }));
    EXPECT_FALSE(badge->isVisible());
}

namespace {

TEST_F(LiveScreens, TheTurnoverListsRowsKeepSayingTheirTurnover)
{
    ext::Overview overview;
    ext::Mover* mover = overview.add_turnover();
    mover->set_stock_id(3);
    mover->set_name("春眠");
    mover->set_price(1000);
    mover->set_status(4);
    mover->set_turnover(50000);
    server.SetReply("overview", overview);
    CommonListForm* form = Open<CommonListForm>(ListProviders::Movers(ListProviders::Turnover));
    ASSERT_TRUE(form);
    Frame();
    ASSERT_TRUE(ScreenShows([](const ext::Screen& s) { return Lists(s, {3}); }));
    EXPECT_EQ(form->RowData().Row(0)->Description, "+0%  成交额50");

    ext::Quote quote = Quote(3, 1100);
    quote.set_turnover(61000);
    server.PushLive(With({quote}));
    ASSERT_TRUE(WaitFor([&] { return form->RowData().Row(0)->Right == "1.1"; }));
    EXPECT_EQ(form->RowData().Row(0)->Description, "+10%  成交额61") << "the day's turnover, not the market value";
    form->Close(true);
}

} // namespace
