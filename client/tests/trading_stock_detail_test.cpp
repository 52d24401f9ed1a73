#include "support/FakeObjectStore.h"
#include "support/ScreenFixture.h"

#include "lists/CommonListForm.h"
#include "lists/ListProviders.h"
#include "trading/BuyOrderForm.h"
#include "trading/ClaimForm.h"
#include "trading/SellOrderForm.h"
#include "trading/StockChartPanel.h"
#include "trading/StockDetailForm.h"
#include "trading/StockFigures.h"
#include "ui/CommonButton.h"

#include <QBuffer>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>

namespace {

using namespace com::brindlecove::grpc::service;

// Id of the signed-in account. Word defaults to owner 99, so a test's player is not the owner
// unless Me is passed in.
constexpr int Me = 7;

// Builds a getStock reply with fixed figures. Money is in thousandths and the percentage in
// hundredths of a percent: price 1200 shows as 1.2, change 200 as +0.2 and 2000 as +20%. The
// player's own holding is left unset, so it reads as 0 until a test sets it, and no prices means
// no chart history.
StockDetail Word(int id, int status, std::vector<int64_t> prices = {}, int ownerId = 99)
{
    StockDetail detail;
    StockInfo* info = detail.mutable_stock();
    info->set_id(id);
    info->set_name("春眠");
    info->set_description("春眠不觉晓");
    info->set_status(status);
    info->set_price(1200);
    info->set_change(200);
    info->set_changepercentage(2000);
    info->set_amount(100000);
    info->set_marketvalue(120000000);
    info->set_followers(12);
    info->set_shareholders(34);
    info->set_ownerid(ownerId);
    info->set_ownername("孟浩然");
    for (int64_t price : prices)
        detail.add_pricelist()->set_price(price);
    return detail;
}

// Appends, so the order of the calls is the order in the reply. The tests add the best price of a
// side first, which the page relies on when it numbers the levels.
void AddLevel(google::protobuf::RepeatedPtrField<PendingPrice>* side, int64_t price, int64_t amount)
{
    PendingPrice* level = side->Add();
    level->set_price(price);
    level->set_amount(amount);
}

// Plain reply to doWatch and unWatch. Code 0 means the server agreed; the watch test uses 13 as a
// refusal.
Code Result(int code)
{
    Code reply;
    reply.set_code(code);
    return reply;
}

class StockDetailTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The form's object-store client is made with the form: point it at a store of this test.
        BuildSettings::Instance().Set(BuildSettings::OssEndpointKey, store.Endpoint());
        BuildSettings::Instance().Set(BuildSettings::OssAccessKeyIdKey, FakeObjectStore::Id);
        BuildSettings::Instance().Set(BuildSettings::OssAccessKeySecretKey, FakeObjectStore::Secret);
        // Ownership is judged against this account: a word whose owner id is 7 is the player's
        // own.
        auto account = std::make_shared<AccountInfo>();
        account->set_id(Me);
        gameData.accountInfo = account;
        Connect();
    }
    void TearDown() override
    {
        ScreenFixture::TearDown();
        // The settings are a process-wide instance, while the store they point at ends with this
        // test, so they must not outlive it.
        BuildSettings::Instance().Reset();
    }

    // Opens the form on `detail` (closing it first if open) and lets it lay out.
    StockDetailForm* OpenWord(const StockDetail& detail)
    {
        if (StockDetailForm* open = Shown<StockDetailForm>()) {
            open->Close(true);
            QCoreApplication::processEvents();
        }
        server.SetReply("getStock", detail);
        StockDetailForm* form = Open<StockDetailForm>(detail.stock().id());
        Frame();
        return form;
    }
    QQuickItem* At(const QString& path) const { return FormNode("StockDetailForm", path); }
    QString Text(const QString& path) const { return TextOf(At(path)); }
    QQuickItem* Chart() const { return At("Scroll/Content/ChartCard/Chart"); }
    QLineSeries* Series() const { return StockChartPanel::ChartSeries(Chart(), "serie1"); }
    QValueAxis* AxisY() const
    {
        for (QAbstractAxis* axis : Series()->attachedAxes())
            if (axis->orientation() == Qt::Vertical)
                return qobject_cast<QValueAxis*>(axis);
        return nullptr;
    }
    // Texts of the rows of a container, top to bottom as drawn.
    QStringList Rows(const QString& container, const QString& part = {}) const
    {
        QQuickItem* box = At(container);
        QList<QQuickItem*> rows;
        for (QQuickItem* child : box ? box->childItems() : QList<QQuickItem*>())
            if (child->objectName().endsWith("(Clone)"))
                rows << child;
        Frame();
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList texts;
        for (QQuickItem* row : rows)
            texts << TextOf(part.isEmpty() ? row : engine::NodePath::Find(row, part));
        return texts;
    }
    void Frame() const { const_cast<StockDetailTest*>(this)->ScreenHost::Frame(); }
    size_t Calls(const char* method) const { return server.CallCount(method); }

    FakeObjectStore store;
};

TEST_F(StockDetailTest, TheCodeLinePadsTheIdToSixDigits)
{
    struct Case
    {
        int id;
        QString line;
    } cases[] = {{12, "代码：000012"}, {1234567, "代码：1234567"}, {0, "代码：000000"}, {-5, "代码：-000005"}};
    for (const Case& c : cases)
        EXPECT_EQ(StockFigures::CodeLine(c.id), c.line) << c.id;
}

TEST_F(StockDetailTest, OpeningFillsTheTextsAndTheSevenFiguresInOrder)
{
    StockDetail detail = Word(12, 4, {1000, 1200});
    detail.set_myamount(250);
    ASSERT_TRUE(OpenWord(detail));
    auto requests = server.Requests<Num>("getStock");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].value(), 12);

    EXPECT_EQ(Text("Scroll/Content/Header/Name"), "春眠");
    EXPECT_EQ(Text("Scroll/Content/Header/Description"), "春眠不觉晓");
    EXPECT_EQ(Text("Scroll/Content/Header/Code"), "代码：000012");
    EXPECT_EQ(Text("Scroll/Content/Quote/Price"), "1.2");
    EXPECT_EQ(Text("Scroll/Content/Quote/Change"), "+0.2  +20%");
    EXPECT_EQ(Rows("Scroll/Content/Quote/Attributes"),
              (QStringList{"状态: 已上市", "我的持有: 250", "总股本: 100000", "市值: 12万", "关注人数: 12",
                           "股东人数: 34", "创作者: 孟浩然"}));
    // Rising against the previous close: price, change and line in the rising colour.
    EXPECT_EQ(At("Scroll/Content/Quote")->property("trend").toInt(), 1);
    EXPECT_EQ(At("Scroll/Content/ChartCard")->property("trend").toInt(), 1);
}

TEST_F(StockDetailTest, TheLineRunsOverThePreviousCloseOnRoundMarksAndAgainstTheClockWhenTheDayIsKnown)
{
    const auto scaleHolds = [&](double low, double high) {
        const double step = AxisY()->tickInterval();
        EXPECT_LE(AxisY()->min(), low);
        EXPECT_GE(AxisY()->max(), high);
        EXPECT_NEAR(std::remainder(AxisY()->min(), step), 0.0, 1e-9) << "a round first mark";
        // Steps of 1, 2 or 5 times a power of ten.
        const double lead = step * 1000 / std::pow(10, std::floor(std::log10(step * 1000) + 1e-9));
        EXPECT_TRUE(std::abs(lead - 1) < 1e-6 || std::abs(lead - 2) < 1e-6 || std::abs(lead - 5) < 1e-6) << step;
    };

    // A history without times (a server that sends none): each price at its index, in reply order,
    // over the previous close of 1.0 (1.2 less the day's 0.2).
    ASSERT_TRUE(OpenWord(Word(3, 4, {5, 20, 15})));
    QLineSeries* close = StockChartPanel::ChartSeries(Chart(), "PrevClose");
    ASSERT_TRUE(close);
    ASSERT_EQ(Series()->points(), (QList<QPointF>{{0, 0.005}, {1, 0.02}, {2, 0.015}}));
    ASSERT_EQ(close->count(), 2);
    EXPECT_DOUBLE_EQ(close->at(0).y(), 1.0);
    EXPECT_EQ(std::pair(close->at(0).x(), close->at(1).x()), std::pair(0.0, 2.0));
    scaleHolds(0.005, 1.0);
    EXPECT_FALSE(At("Scroll/Content/ChartCard/ChartEmpty")->isVisible());

    // A listed word without a trade yet: the previous close and its scale still show.
    ASSERT_TRUE(OpenWord(Word(3, 4)));
    EXPECT_EQ(Series()->count(), 0);
    ASSERT_EQ(close->count(), 2);
    EXPECT_TRUE(AxisY()->isVisible());
    scaleHolds(1.0, 1.0);
    EXPECT_TRUE(At("Scroll/Content/ChartCard/ChartEmpty")->isVisible());

    // A word not yet listed has nothing to measure: no line, no close, the range as it was.
    const double min = AxisY()->min(), max = AxisY()->max();
    ASSERT_TRUE(OpenWord(Word(3, 1)));
    EXPECT_EQ(Series()->count(), 0);
    EXPECT_EQ(close->count(), 0);
    EXPECT_FALSE(AxisY()->isVisible());
    EXPECT_EQ(std::pair(AxisY()->min(), AxisY()->max()), std::pair(min, max));
    EXPECT_TRUE(At("Scroll/Content/ChartCard/ChartEmpty")->isVisible());

    // With the day known, the day's trades alone, against the clock, under marks of whole minutes.
    const int64_t start = QDateTime(QDate::currentDate(), QTime(14, 0)).toMSecsSinceEpoch();
    zishi::ext::v1::DayClock clock;
    clock.set_start_ms(start);
    clock.set_length_ms(600'000);
    clock.set_now_ms(start + 300'000);
    server.SetReply("dayClock", clock);
    server.SetStatus("positions", grpc::Status(grpc::StatusCode::UNAVAILABLE, "no positions here"));
    gameData.marketExtension = true;
    StockDetail today = Word(3, 4);
    for (auto [at, price] :
         {std::pair<int64_t, int64_t>{start - 60'000, 990}, {start + 30'000, 1100}, {start + 240'000, 1200}}) {
        InstancePrice* point = today.add_pricelist();
        point->set_time(at);
        point->set_price(price);
    }
    ASSERT_TRUE(OpenWord(today));
    EXPECT_EQ(Series()->points(), (QList<QPointF>{{double(start + 30'000), 1.1}, {double(start + 240'000), 1.2}}));
    EXPECT_EQ(std::pair(close->at(0).x(), close->at(1).x()), std::pair(double(start), double(start + 600'000)));
    scaleHolds(0.8, 1.2);
    QStringList times;
    for (const QVariant& mark : At("Scroll/Content/ChartCard")->property("timeMarks").toList())
        times << mark.toMap().value("text").toString();
    EXPECT_EQ(times, (QStringList{"14:00", "14:05", "14:10"}));
    gameData.marketExtension = false;
}

TEST_F(StockDetailTest, TheBookShowsAsksAboveBidsWithVolumesAndTheSpread)
{
    // Both sides are added best price first. Asks are drawn in reverse, 1.25 over 1.21, so that 卖1
    // ends up at the bottom beside the spread. The spread is 1210 - 1190 = 20 thousandths, shown
    // as 0.02, and a volume of 250000 is shortened to 25万.
    StockDetail detail = Word(5, 4, {1000});
    AddLevel(detail.mutable_pendingselling(), 1210, 30);
    AddLevel(detail.mutable_pendingselling(), 1250, 60);
    AddLevel(detail.mutable_pendingbuying(), 1190, 10);
    AddLevel(detail.mutable_pendingbuying(), 1100, 250000);
    ASSERT_TRUE(OpenWord(detail));
    // The best ask sits next to the spread, the best bid right below it.
    EXPECT_EQ(Rows("Scroll/Content/Book/Sell", "Price"), (QStringList{"1.25", "1.21"}));
    EXPECT_EQ(Rows("Scroll/Content/Book/Sell", "Level"), (QStringList{"卖2", "卖1"}));
    EXPECT_EQ(Rows("Scroll/Content/Book/Sell", "Volume"), (QStringList{"60", "30"}));
    EXPECT_EQ(Rows("Scroll/Content/Book/Buy", "Price"), (QStringList{"1.19", "1.1"}));
    EXPECT_EQ(Rows("Scroll/Content/Book/Buy", "Volume"), (QStringList{"10", "25万"}));
    EXPECT_EQ(Text("Scroll/Content/Book/Spread/Text"), "价差 0.02");

    // Empty sides: one centred "none" row each; a refresh rebuilds rather than adds.
    ASSERT_TRUE(OpenWord(Word(5, 4)));
    EXPECT_EQ(Rows("Scroll/Content/Book/Sell", "Price"), QStringList{"暂无"});
    EXPECT_EQ(Rows("Scroll/Content/Book/Buy", "Price"), QStringList{"暂无"});
    Click(At("Top/Refresh"));
    // Two openings and one refresh.
    EXPECT_EQ(Calls("getStock"), 3u);
    EXPECT_EQ(Rows("Scroll/Content/Book/Buy", "Price"), QStringList{"暂无"});
    EXPECT_EQ(Rows("Scroll/Content/Quote/Attributes").size(), 7);
}

TEST_F(StockDetailTest, OnlyTheOwnerSeesManageAndCanTapTheAvatar)
{
    for (const bool own : {true, false}) {
        StockDetailForm* form = OpenWord(Word(8, 4, {}, own ? Me : Me + 1));
        ASSERT_TRUE(form);
        Frame();
        EXPECT_EQ(At("Scroll/Content/Header/Manage")->isVisible(), own);
        EXPECT_EQ(form->IsOwner(), own);
        server.ClearRequests();
        // Looked at before the gallery answers.
        ClickAtOnce(At("Scroll/Content/Header/Icon"));
        EXPECT_EQ(form->Avatar().IsPicking(), own) << "the gallery is asked only for the owner";
        Click(At("Scroll/Content/Header/Manage"));
        form->Avatar().Release();
    }
}

TEST_F(StockDetailTest, TheLongestNameAndTheStatusLineShowWholeBesideTheOwnersButton)
{
    // Eight characters, the longest name allowed, on the owner's page, and the longest status line.
    for (const int status : {1, 4}) {
        StockDetail detail = Word(1234567, status, {}, Me);
        detail.mutable_stock()->set_name("长夜将尽天光渐明");
        detail.set_restclaim(1234567);
        detail.set_canclaim(1000000);
        detail.set_uplimit(100000000);
        detail.set_downlimit(99999999);
        ASSERT_TRUE(OpenWord(detail));
        Frame();
        ASSERT_TRUE(At("Scroll/Content/Header/Manage")->isVisible());
        for (const char* part : {"Name", "Code", "Status"}) {
            QQuickItem* text = At(QString("Scroll/Content/Header/") + part);
            EXPECT_FALSE(text->property("truncated").toBool())
                << part << " of status " << status << ": " << TextOf(text).toStdString();
        }
        EXPECT_EQ(Text("Scroll/Content/Header/Name"), "长夜将尽天光渐明");
    }
}

TEST_F(StockDetailTest, BuySellAndClaimOpenOnlyInTheirPhases)
{
    struct Case
    {
        int status;
        bool trades, claims;
    } cases[] = {{1, false, true}, {2, false, false}, {3, false, true},
                 {4, true, false}, {5, true, true},   {6, false, false}};
    for (const Case& c : cases) {
        StockDetail detail = Word(9, c.status);
        detail.set_myamount(10);
        ASSERT_TRUE(OpenWord(detail));
        // What can not act is drawn so, and still takes the tap that says why.
        const auto available = [&](const char* button) { return At(button)->property("available").toBool(); };
        EXPECT_EQ(available("Bottom/1"), c.trades) << c.status;
        EXPECT_EQ(available("Bottom/2"), c.trades) << c.status;
        EXPECT_EQ(available("Bottom/4"), c.claims) << c.status;
        // Earlier cases' toasts run out first.
        Step(5.0f, 4);
        const qsizetype before = Toasts().size();
        // One button at a time: a form that opens covers the screen.
        // Forms load on a later turn: wait for one that should come, and a little for one that should not.
        const auto tap = [&](const char* button, auto shown, bool expected) {
            Click(At(button));
            WaitFor([&] { return shown() != nullptr; }, expected ? 3000 : 200);
            UGuiForm* form = shown();
            if (form)
                form->Close(true);
            QCoreApplication::processEvents();
            return form != nullptr;
        };
        EXPECT_EQ(tap(
                      "Bottom/1", [&] { return Shown<BuyOrderForm>(); }, c.trades),
                  c.trades)
            << c.status;
        EXPECT_EQ(tap(
                      "Bottom/2", [&] { return Shown<SellOrderForm>(); }, c.trades),
                  c.trades)
            << c.status;
        EXPECT_EQ(tap(
                      "Bottom/4", [&] { return Shown<ClaimForm>(); }, c.claims),
                  c.claims)
            << c.status;
        QStringList expected;
        if (!c.trades)
            expected << "该文字当前不可交易"
                     << "该文字当前不可交易";
        if (!c.claims)
            expected << "该文字当前不可申购";
        EXPECT_EQ(Toasts().mid(before), expected) << c.status;
    }
}

TEST_F(StockDetailTest, SellingWithoutSharesIsRefusedButBuyingOpens)
{
    ASSERT_TRUE(OpenWord(Word(9, 4)));
    EXPECT_FALSE(At("Bottom/2")->property("available").toBool());
    EXPECT_TRUE(At("Bottom/1")->property("available").toBool());
    Click(At("Bottom/2"));
    EXPECT_EQ(Toasts(), QStringList{"你没有持股该文字！"});
    EXPECT_FALSE(Shown<SellOrderForm>());
    Click(At("Bottom/1"));
    ASSERT_TRUE(WaitFor([&] { return Shown<BuyOrderForm>() != nullptr; }));
}

TEST_F(StockDetailTest, WatchFlipsTheLabelOnlyWhenTheServerAgrees)
{
    ASSERT_TRUE(OpenWord(Word(11, 4)));
    const QString label = "Top/Watch/Label";
    EXPECT_EQ(Text(label), "＋关注");

    // A refusal must change nothing: the label stays and no toast appears.
    server.QueueReply("doWatch", Result(13));
    Click(At("Top/Watch"));
    EXPECT_EQ(Text(label), "＋关注");
    EXPECT_TRUE(Toasts().isEmpty());

    server.QueueReply("doWatch", Result(0));
    Click(At("Top/Watch"));
    EXPECT_EQ(Text(label), "已关注");
    EXPECT_EQ(Toasts(), QStringList{"关注成功"});
    EXPECT_EQ(server.Requests<Num>("doWatch").back().value(), 11);

    // The word is now watched, so the same button sends unWatch instead of doWatch.
    server.QueueReply("unWatch", Result(0));
    Click(At("Top/Watch"));
    EXPECT_EQ(Text(label), "＋关注");
    EXPECT_EQ(Calls("unWatch"), 1u);
    EXPECT_EQ(Calls("getStock"), 1u) << "the word is not loaded again";
}

TEST_F(StockDetailTest, AFailedLoadLeavesNoEarlierWordActingForThisOne)
{
    // Status 5 with 50 shares is the word for which buy, sell and claim would all act, so any
    // state left over from it would show up in the clicks below.
    StockDetail first = Word(21, 5, {1000});
    first.set_myamount(50);
    ASSERT_TRUE(OpenWord(first));
    Click(At("Top/1"));
    Step(0.4f, 3);

    server.SetStatus("getStock", grpc::Status(grpc::StatusCode::NOT_FOUND, "no such word"));
    StockDetailForm* form = Open<StockDetailForm>(22);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->IsLoaded());
    EXPECT_EQ(Text("Scroll/Content/Header/Name"), "");
    // The code line comes from the id the page was opened with, so it is right even though no
    // reply arrived.
    EXPECT_EQ(Text("Scroll/Content/Header/Code"), "代码：000022");
    EXPECT_TRUE(Rows("Scroll/Content/Quote/Attributes").isEmpty());
    // Calls are counted from here, so the sum checked below covers only the clicks on the unloaded
    // page.
    server.ClearRequests();
    for (const char* button : {"Bottom/1", "Bottom/2", "Bottom/3", "Bottom/4", "Top/Watch"})
        Click(At(button));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Shown<BuyOrderForm>());
    EXPECT_FALSE(Shown<SellOrderForm>());
    EXPECT_FALSE(Shown<ClaimForm>());
    EXPECT_FALSE(Shown<CommonListForm>());
    EXPECT_EQ(Calls("doWatch") + Calls("unWatch"), 0u);
    EXPECT_TRUE(Toasts().isEmpty());

    // The next successful refresh makes it act again.
    server.ResetScript("getStock");
    server.SetReply("getStock", Word(22, 4));
    Click(At("Top/Refresh"));
    EXPECT_TRUE(form->IsLoaded());
    Click(At("Bottom/1"));
    EXPECT_TRUE(WaitFor([&] { return Shown<BuyOrderForm>() != nullptr; }));
}

TEST_F(StockDetailTest, TheOrderListAsksForThisWordsFirstPageOf99)
{
    ASSERT_TRUE(OpenWord(Word(31, 4)));
    OrderPage page;
    OrderInfo* order = page.add_content();
    order->set_stockname("春眠");
    order->set_type(1);
    order->set_status(2);
    order->set_price(1210);
    order->set_amount(5);
    // Total of the order: 1210 × 5 = 6050 thousandths, which the list shows as 6.05文气.
    order->set_totalmoney(6050);
    server.SetReply("listStockOrder", page);
    Click(At("Bottom/3"));
    CommonListForm* list = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (list = Shown<CommonListForm>()) != nullptr; }));
    auto requests = server.Requests<StockOrderPager>("listStockOrder");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].stockid(), 31);
    // Pages are counted from 0.
    EXPECT_EQ(requests[0].pager().page(), 0);
    EXPECT_EQ(requests[0].pager().size(), 99);
    ASSERT_EQ(list->RowData().rowCount(), 1);
    EXPECT_EQ(list->RowData().Row(0)->Main, "春眠");
    EXPECT_EQ(list->RowData().Row(0)->Right, "6.05文气");
}

// The player cancels a waiting buy of the word from a list over its page: the page loads the word
// again and the book loses the order's volume, whichever list it was. A cancel of another word's
// order leaves the page alone, and a closed page no longer listens.
TEST_F(StockDetailTest, CancellingAnOwnOrderReloadsTheWordsPageUnderTheList)
{
    gameData.marketExtension = true;
    StockDetail before = Word(31, 4);
    AddLevel(before.mutable_pendingbuying(), 1190, 10);
    AddLevel(before.mutable_pendingbuying(), 1100, 50);
    StockDetail after = Word(31, 4);
    AddLevel(after.mutable_pendingbuying(), 1100, 50);
    zishi::ext::v1::Result cancelled;
    cancelled.set_code(0);
    server.SetReply("cancelOrder", cancelled);
    const QString Row = "Window/Scroll View/Viewport/List/CommonListItem(Clone)";
    const auto WaitingBuy = [](const std::string& word) {
        OrderPage page;
        OrderInfo* order = page.add_content();
        order->set_id(901);
        order->set_ownerid(Me);
        order->set_stockname(word);
        order->set_type(1);
        order->set_status(0);
        order->set_price(1190);
        order->set_amount(10);
        order->set_totalmoney(11900);
        return page;
    };
    const QString Confirm = "Card/Mode2/ConfirmButton";

    struct Case
    {
        const char* list;
        std::string word; // of the cancelled order
        bool reloads;
    };
    for (const Case& c : {Case{"the word's orders", "春眠", true}, Case{"my orders", "春眠", true},
                          Case{"my orders", "秋水", false}}) {
        SCOPED_TRACE(c.list + std::string(" ") + c.word);
        ASSERT_TRUE(OpenWord(before));
        EXPECT_EQ(Rows("Scroll/Content/Book/Buy", "Volume"), (QStringList{"10", "50"}));
        server.SetReply("getStock", after);
        const size_t loads = Calls("getStock");

        server.SetReply("listStockOrder", WaitingBuy(c.word));
        server.SetReply("listOrder", WaitingBuy(c.word));
        if (c.list == std::string("my orders"))
            UIExtension::OpenUIForm(&ui, UIFormId::CommonListForm, ListProviders::MyOrders());
        else
            Click(At("Bottom/3"));
        CommonListForm* list = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (list = Shown<CommonListForm>()) != nullptr; }));
        Frame();
        Click(FormNode("CommonListForm", Row));
        ASSERT_TRUE(WaitFor([&] { return FormNode("DialogForm", Confirm, "Dialog") != nullptr; }));
        Step(0.1f, 4);
        Click(FormNode("DialogForm", Confirm, "Dialog"));
        ASSERT_EQ(server.CallCount("cancelOrder"), 1u);
        EXPECT_EQ(server.Requests<zishi::ext::v1::OrderRef>("cancelOrder")[0].order_id(), 901);
        // The list itself shows the order as it now is.
        EXPECT_EQ(server.CallCount(c.list == std::string("my orders") ? "listOrder" : "listStockOrder"), 2u);
        list->Close(true);
        Step(0.4f, 3);

        EXPECT_EQ(Calls("getStock"), loads + (c.reloads ? 1 : 0));
        EXPECT_EQ(Rows("Scroll/Content/Book/Buy", "Volume").join(' '), c.reloads ? "50" : "10 50");
        server.ClearRequests();
    }

    // Closed, the page asks for nothing when an order of its word goes.
    server.SetReply("getStock", before);
    ASSERT_TRUE(OpenWord(before));
    Click(At("Top/1"));
    Step(0.4f, 3);
    ASSERT_FALSE(Shown<StockDetailForm>());
    server.SetReply("listOrder", WaitingBuy("春眠"));
    ASSERT_TRUE(Open<CommonListForm>(ListProviders::MyOrders()));
    Frame();
    server.ClearRequests();
    Click(FormNode("CommonListForm", Row));
    ASSERT_TRUE(WaitFor([&] { return FormNode("DialogForm", Confirm, "Dialog") != nullptr; }));
    Step(0.1f, 4);
    Click(FormNode("DialogForm", Confirm, "Dialog"));
    ASSERT_EQ(server.CallCount("cancelOrder"), 1u);
    EXPECT_EQ(Calls("getStock"), 0u);
    gameData.marketExtension = false;
}

// Encodes a plain 32 by 32 picture in memory, giving the store real JPEG bytes that the page can
// decode.
std::string Jpeg(QColor color)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

TEST_F(StockDetailTest, TheAvatarStaysWhileCoveredAndGoesWithTheClose)
{
    // The object's name carries the word's id, 41, and it has to be in the store before the page
    // opens and looks for it.
    store.SetObject("stock/41.jpg", Jpeg(Qt::blue));
    StockDetail detail = Word(41, 4);
    StockDetailForm* form = OpenWord(detail);
    ASSERT_TRUE(form);
    // The picture arrives some time after the page has opened, hence the wait before covering it.
    ASSERT_TRUE(WaitFor([&] { return form->Avatar().HasTexture(); }));

    Click(At("Bottom/1"));
    ::CreateOrderForm* buy = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (buy = Shown<BuyOrderForm>()) != nullptr; }));
    buy->Close(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->Avatar().HasTexture()) << "covering the form keeps its picture";

    Click(At("Top/1"));
    Step(0.4f, 3);
    EXPECT_FALSE(form->Avatar().HasTexture());
}

} // namespace

// Against a server without the market extension (the fake one has none): no position and no chart
// switch. With the flag set but the calls failing, the word is shown all the same and the chart
// stays on the day's trades.
TEST_F(StockDetailTest, WithoutTheExtensionNoPositionNorSwitchAndAFailedCallKeepsTheScreen)
{
    // The fake server answers no extension call, so the second round is a client that believes in
    // the extension and gets only failures. The chart switch follows the flag alone, while the
    // position stays hidden in both rounds.
    for (const bool extension : {false, true}) {
        gameData.marketExtension = extension;
        StockDetail detail = Word(12, 4, {1000, 1200});
        detail.set_myamount(250);
        StockDetailForm* form = OpenWord(detail);
        ASSERT_TRUE(form);
        EXPECT_EQ(Text("Scroll/Content/Header/Name"), "春眠") << extension;
        EXPECT_EQ(Series()->count(), 2) << extension;
        EXPECT_FALSE(At("Scroll/Content/Position")->isVisible()) << extension;
        EXPECT_EQ(At("Scroll/Content/ChartCard/Modes")->isVisible(), extension);
        EXPECT_TRUE(Chart()->isVisible()) << extension;
        EXPECT_FALSE(At("Scroll/Content/ChartCard/Candles")->isVisible()) << extension;
        EXPECT_FALSE(At("Scroll/Content/ChartCard/Volume")->isVisible()) << extension;
        if (extension) {
            // Asking for the daily view fails, so the page has to fall back to the line chart, not
            // show an empty candle chart.
            Click(At("Scroll/Content/ChartCard/Modes/Daily"));
            Frame();
            EXPECT_FALSE(form->IsDaily()) << "the candles could not be had";
            EXPECT_TRUE(Chart()->isVisible());
            EXPECT_FALSE(At("Scroll/Content/ChartCard/Candles")->isVisible());
        }
    }
    gameData.marketExtension = false;
}

TEST_F(StockDetailTest, CandlesKeepTheirDaysColourTheirVolumeAndLeaveRoomAroundTheirRange)
{
    struct Row
    {
        int64_t day, open, high, low, close, volume;
    };
    // A rising day, a falling one, a day that closed at its open, and one whose high and low a
    // server gave inside its body.
    const Row rows[] = {
        {1, 1000, 1100, 950, 1050, 30}, {2, 1050, 1060, 900, 960, 20}, {3, 960, 960, 960, 960, 5},
        {5, 1000, 990, 1010, 1005, 7}};
    zishi::ext::v1::Candles reply;
    for (const Row& row : rows) {
        auto* candle = reply.add_candles();
        candle->set_day(row.day);
        candle->set_open(row.open);
        candle->set_high(row.high);
        candle->set_low(row.low);
        candle->set_close(row.close);
        candle->set_volume(row.volume);
    }
    const StockChartPanel::CandleData data = StockChartPanel::BuildCandles(reply);
    ASSERT_EQ(data.days.size(), 4);
    EXPECT_EQ(data.categories, (QStringList{"1", "2", "3", "5"}));
    const bool rising[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data.days[i].rising, rising[i]) << i;
        EXPECT_DOUBLE_EQ(data.risingVolume[i] + data.fallingVolume[i], double(rows[i].volume)) << i;
        EXPECT_EQ(rising[i] ? data.fallingVolume[i] : data.risingVolume[i], 0.0) << i;
    }
    EXPECT_DOUBLE_EQ(data.days[0].open, 1.0);
    EXPECT_DOUBLE_EQ(data.days[0].high, 1.1);
    EXPECT_DOUBLE_EQ(data.days[3].high, 1.005) << "the wick reaches the body";
    EXPECT_DOUBLE_EQ(data.days[3].low, 1.0);
    EXPECT_EQ(data.maxVolume, 30);
    // Round marks a little beyond the wicks (0.9 to 1.1).
    EXPECT_EQ(std::tuple(data.prices.min, data.prices.max, data.prices.step), std::tuple(800, 1200, 100));
    // Without times, the days' numbers; every date under the middle of its candle.
    ASSERT_EQ(data.dayMarks.size(), 4);
    EXPECT_EQ(data.dayMarks[0], (std::pair<double, QString>{0.125, "1"}));
    EXPECT_EQ(data.dayMarks[3], (std::pair<double, QString>{0.875, "5"}));

    // Dated: short game days by when they began, at most four dates across many days.
    const int64_t start = QDateTime(QDate(2026, 12, 30), QTime(14, 0)).toMSecsSinceEpoch();
    zishi::ext::v1::Candles many;
    for (int day = 0; day < 30; ++day) {
        auto* candle = many.add_candles();
        candle->set_day(day);
        candle->set_open(1000);
        candle->set_high(1010);
        candle->set_low(990);
        candle->set_close(1000);
        candle->set_time_ms(start + day * 600'000);
    }
    const auto dated = StockChartPanel::BuildCandles(many, 600'000);
    QStringList dates;
    for (const auto& mark : dated.dayMarks)
        dates << mark.second;
    EXPECT_EQ(dates, (QStringList{"14:00", "15:40", "17:10", "18:50"}));
    EXPECT_EQ(StockChartPanel::BuildCandles(many).dayMarks.front().second, "14:00") << "the length from the gaps";
    EXPECT_EQ(StockChartPanel::BuildCandles(many, 24LL * 3600 * 1000).dayMarks.front().second, "12/30");

    const auto empty = StockChartPanel::BuildCandles({});
    EXPECT_TRUE(empty.days.isEmpty());
    EXPECT_EQ(empty.maxVolume, 0);
}
