#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "support/ScreenFixture.h"

#include "engine/Log.h"
#include "lists/CommonListForm.h"
#include "lists/ListProviders.h"
#include "lists/ListRows.h"

#include <QDir>

#include <ctime>
#include <stdexcept>

namespace {

using namespace com::brindlecove::grpc::service;

// The amount is in thousandths of the unit shown: 2000000 appears as 2000.
AccountBrief User(int id, const char* name, int64_t assets)
{
    AccountBrief user;
    user.set_id(id);
    user.set_name(name);
    user.set_assets(assets);
    return user;
}

// The change is in hundredths of a percent, so 1234 reads +12.34%, and price and market value are
// in thousandths. A market value of 123456789 is 123456.789, shown in units of ten thousand and
// rounded to 12.346万.
StockBrief Stock(int id, const char* name, int status, int change, int64_t price, int64_t marketValue)
{
    StockBrief stock;
    stock.set_id(id);
    stock.set_name(name);
    stock.set_status(status);
    stock.set_changepercentage(change);
    stock.set_price(price);
    stock.set_marketvalue(marketValue);
    return stock;
}

class ListRowsTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The bonus time is shown in the device's zone; the test fixes the zone.
        qputenv("TZ", "Asia/Shanghai");
        // The C library keeps the zone it last read, so changing TZ takes effect for certain only
        // after tzset. TearDown needs the same pair of calls.
        tzset();
    }
    void TearDown() override
    {
        qunsetenv("TZ");
        tzset();
        ScreenFixture::TearDown();
    }
};

TEST_F(ListRowsTest, EveryRowFormatMatchesTheGamesFormats)
{
    struct Case
    {
        const char* what;
        ListItemData row;
        QString main, description, right;
        // The sign of the change for word rows: 1 up, 0 unchanged, -1 down. It is empty for the
        // other rows, which keeps "no trend" apart from "no change".
        std::optional<int> trend;
    };
    // Type 1 reads as 买入 and status 2 as 已成交. The price 1500 becomes 1.5 and the total 4500
    // becomes 4.5, while the amount 3 is shown unscaled.
    OrderInfo order;
    order.set_stockname("春风");
    order.set_type(1);
    order.set_status(2);
    order.set_price(1500);
    order.set_amount(3);
    order.set_totalmoney(4500);
    StockAttribute claim;
    claim.set_stockname("秋水");
    claim.set_type(0);
    claim.set_price(100);
    claim.set_amount(30);
    claim.set_value(3000);
    StockAttribute bonus;
    bonus.set_stockname("秋水");
    bonus.set_type(1);
    // Second 0 is midnight UTC on 1970-01-01, which is 08:00 in the zone set by the fixture.
    bonus.set_time(0);
    bonus.set_value(1250);

    // Padding only fills up: 42 becomes 000042, while the seven digits of 1234567 are not cut. The
    // large amount 150000000000 is 150000000 after scaling, shown as 1.5亿.
    const Case cases[] = {
        {"user, id padded to six digits", ListRows::User(User(42, "墨客", 2000000)), "墨客", "ID 000042", "资产2000", {}},
        {"user, a long id shown whole", ListRows::User(User(1234567, "词友1234567", 150000000000)), "词友1234567",
         "ID 1234567", "资产1.5亿", {}},
        {"listed word rising", ListRows::Stock(Stock(7, "春风", 4, 1234, 12345, 123456789)), "春风",
         "已上市 +12.34% 12.346万", "12.345", 1},
        {"unchanged word", ListRows::Stock(Stock(8, "夏雨", 1, 0, 100, 5000)), "夏雨", "募集中 +0% 5", "0.1", 0},
        {"falling word", ListRows::Stock(Stock(9, "冬雪", 4, -250, 800, 80000)), "冬雪", "已上市 -2.5% 80", "0.8", -1},
        {"order", ListRows::Order(order), "春风", "买入 · 已成交 · 单价1.5 × 3字", "4.5文气", {}},
        {"claim", ListRows::Claim(claim), "秋水", "待交割 · 单价0.1 × 30字", "3文气", {}},
        {"bonus at the epoch, China Standard Time", ListRows::Bonus(bonus), "秋水", "交易分红 · 1970-01-01 08:00",
         "1.25文气", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.row.Main, c.main) << c.what;
        EXPECT_EQ(c.row.Description, c.description) << c.what;
        EXPECT_EQ(c.row.Right, c.right) << c.what;
        EXPECT_EQ(c.row.Trend, c.trend) << c.what;
    }
    // These checks pick rows by position, so a case inserted further up shifts them: 0 is a user,
    // 2 a listed word and 5 an order.
    EXPECT_TRUE(cases[0].row.Action) << "a user row opens the profile";
    EXPECT_TRUE(cases[2].row.Action) << "a word row opens the word";
    EXPECT_FALSE(cases[5].row.Action) << "order, claim and bonus rows do nothing";
}

TEST_F(ListRowsTest, OnlyThePlayersOwnWaitingOrderOffersACancelAndOnlyWithTheExtension)
{
    ASSERT_TRUE(GameEntry::GameData);
    auto me = std::make_shared<GameDataComponent::AccountInfo>();
    me->set_id(5);
    GameEntry::GameData->accountInfo = me;
    struct Case
    {
        bool extension;
        int owner, status;
        bool offered;
    } cases[] = {
        {true, 5, 0, true},   {true, 5, 1, true},   {true, 5, 2, false}, {true, 5, 3, false},
        {true, 5, 4, false},  {true, 6, 0, false},  {false, 5, 0, false},
    };
    for (const Case& c : cases) {
        GameEntry::GameData->marketExtension = c.extension;
        OrderInfo order;
        order.set_stockname("春风");
        order.set_ownerid(c.owner);
        order.set_status(c.status);
        const ListItemData row = ListRows::Order(order);
        EXPECT_EQ(bool(row.Action), c.offered) << c.extension << " owner " << c.owner << " status " << c.status;
        EXPECT_EQ(row.Hint, c.offered ? QStringLiteral("点按撤单") : QString()) << row.Hint.toStdString();
        EXPECT_FALSE(row.Description.contains(QStringLiteral("撤单"))) << "the hint is a part of its own";
    }
    GameEntry::GameData->marketExtension = false;
    GameEntry::GameData->accountInfo.reset();
}

TEST_F(ListRowsTest, AnOrderRowSaysItsSideTimeWhatTradedAndWhetherItIsThePlayersOwn)
{
    auto me = std::make_shared<GameDataComponent::AccountInfo>();
    me->set_id(5);
    GameEntry::GameData->accountInfo = me;
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        const char* what;
        int type, owner, status;
        std::optional<ListRows::OrderDetail> detail;
        bool markOwn;
        QString progress;
        bool own;
    } cases[] = {
        {"a partly filled buy of mine in the word's list", 1, 5, 1, ListRows::OrderDetail{1, 40}, true,
         "已成交 40/100字", true},
        {"another player's sell", 0, 6, 0, ListRows::OrderDetail{1, 0}, true, "", false},
        {"my own list marks nothing", 1, 5, 0, ListRows::OrderDetail{1, 0}, false, "", false},
        {"filled: the status says it all", 1, 5, 2, ListRows::OrderDetail{1, 100}, true, "", true},
        {"cancelled after a part traded", 0, 5, 3, ListRows::OrderDetail{1, 25}, false, "已成交 25/100字", false},
        {"expired untouched", 0, 5, 4, ListRows::OrderDetail{1, 0}, false, "", false},
        {"a server without the extension", 1, 5, 1, std::nullopt, true, "", true},
    };
    for (const Case& c : cases) {
        OrderInfo order;
        order.set_stockname("春风");
        order.set_type(c.type);
        order.set_ownerid(c.owner);
        order.set_status(c.status);
        order.set_amount(100);
        const ListItemData row = ListRows::Order(order, c.detail, c.markOwn);
        EXPECT_EQ(row.Side, c.type) << c.what;
        EXPECT_EQ(row.Progress, c.progress) << c.what;
        EXPECT_EQ(row.Own, c.own) << c.what;
        EXPECT_EQ(row.Time.isEmpty(), !c.detail) << c.what;
    }
    GameEntry::GameData->accountInfo.reset();

    // The time of day for today's orders, the date as well for older ones.
    const QDateTime morning(now.date(), QTime(9, 5, 7));
    EXPECT_EQ(ListRows::OrderTime(morning.toMSecsSinceEpoch(), now), "09:05:07");
    EXPECT_EQ(ListRows::OrderTime(morning.addDays(-1).toMSecsSinceEpoch(), now),
              morning.addDays(-1).toString("MM-dd") + " 09:05");
}

TEST_F(ListRowsTest, TopicRowsFollowTheBoardAndSkipUnknownTopics)
{
    // The market data carries only an id; the name in the row comes from this map entry.
    auto topic = std::make_shared<TopicInfo>();
    topic->set_id(21);
    topic->set_name("诗词");
    topic->set_parentid(2);
    gameData.topicMap[21] = topic;
    TopicMarketData data;
    data.set_id(21);
    data.set_diff(-1500);
    data.set_diffpercentage(-25);
    data.set_marketvalue(3000000);
    data.set_collecting(120000);
    data.set_preparing(800);

    struct Case
    {
        int board;
        QString description;
    };
    // The board picks the description: 1 shows the collecting amount, 3 the preparing amount, 4
    // the change, and 2 leaves it empty. The amounts are not in thousandths here, so 120000 reads
    // 12万, while the change -1500 reads -1.5 and -25 reads -0.25%.
    for (const Case& c : {Case{1, "剩余可申购 12万"}, Case{3, "剩余可申购 800"}, Case{4, "-1.5 -0.25%"}, Case{2, ""}}) {
        const auto row = ListRows::Topic(data, c.board);
        ASSERT_TRUE(row.has_value()) << c.board;
        EXPECT_EQ(row->Main, "诗词");
        EXPECT_EQ(row->Description, c.description) << c.board;
        EXPECT_EQ(row->Right, "3000");
    }
    // Zero keeps a plus sign in both parts.
    data.set_diff(0);
    data.set_diffpercentage(0);
    EXPECT_EQ(ListRows::Topic(data, 4)->Description, "+0 +0%");
    // Id 99 is not in the topic map, so there is no name to show and no row is made.
    data.set_id(99);
    EXPECT_FALSE(ListRows::Topic(data, 4).has_value());
}

class CommonListTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
    }

    // Hands the provider over to the form and runs a frame so that the rows exist when the caller
    // looks. Callers check the result for null.
    CommonListForm* OpenList(ListProviders::Provider provider)
    {
        CommonListForm* form = Open<CommonListForm>(std::move(provider));
        Frame();
        return form;
    }
    // A hint node that cannot be found counts as not shown.
    bool HintShown(CommonListForm* form) const
    {
        QQuickItem* hint = engine::NodePath::Find(form->Item(), "Window/NoResultHint");
        return hint && hint->isVisible();
    }
    // Reads the named child of each row, which must exist in the row's item. Only rows that have
    // been made are seen, which in a long list is fewer than the data holds.
    QStringList RowTexts(CommonListForm* form, const char* part) const
    {
        QStringList texts;
        for (QQuickItem* row : form->Rows())
            texts << engine::NodePath::Find(row, part)->property("text").toString();
        return texts;
    }
};

TEST_F(CommonListTest, TheRankingAsksForTheFirstNinetyNineAndShowsOneRowPerPlayer)
{
    UserPage page;
    *page.add_content() = User(42, "墨客", 2000000);
    *page.add_content() = User(7, "词友7", 1000);
    // The reply must be in place before the form opens, because opening already fetches.
    server.SetReply("getRanking", page);

    CommonListForm* form = OpenList(ListProviders::Ranking());
    ASSERT_NE(form, nullptr);
    const auto requests = server.Requests<Pager>("getRanking");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].page(), 0);
    EXPECT_EQ(requests[0].size(), 99);
    EXPECT_TRUE(requests[0].keyword().empty());
    EXPECT_EQ(TextOf(FormNode("CommonListForm", "Window/Title")), "文豪榜");
    EXPECT_EQ(RowTexts(form, "Left"), (QStringList{"墨客", "词友7"}));
    EXPECT_EQ(RowTexts(form, "Bottom"), (QStringList{"ID 000042", "ID 000007"}));
    EXPECT_FALSE(HintShown(form));
    // The tutorial's path to the first row.
    EXPECT_EQ(FormNode("CommonListForm", "Window/Scroll View/Viewport/List/CommonListItem(Clone)"), form->Rows()[0]);
}

// Starts with a successful but empty reply, then changes the reply and refreshes twice. Rows that
// were added without clearing the old ones would leave two after the second click.
TEST_F(CommonListTest, AnEmptyReplyShowsOnlyTheHintAndRefreshRebuildsFromScratch)
{
    server.SetReply("listOrder", OrderPage());
    CommonListForm* form = OpenList(ListProviders::MyOrders());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(HintShown(form));
    EXPECT_TRUE(form->Rows().isEmpty());

    OrderPage page;
    page.add_content()->set_stockname("春风");
    server.SetReply("listOrder", page);
    Click(FormNode("CommonListForm", "Window/RefreshButton"));
    Click(FormNode("CommonListForm", "Window/RefreshButton"));
    Frame();
    EXPECT_EQ(RowTexts(form, "Left"), QStringList{"春风"});
    EXPECT_EQ(form->RowData().rowCount(), 1);
    EXPECT_FALSE(HintShown(form));
    // One fetch on opening and one for each of the two clicks.
    EXPECT_EQ(server.CallCount("listOrder"), 3u);
}

TEST_F(CommonListTest, AFailedFetchKeepsTheHintAndTheFormOpenAndIsLogged)
{
    server.SetStatus("searchStock", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    Log::ClearHistory();
    CommonListForm* form = OpenList(ListProviders::StockSearch(" 春 "));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(HintShown(form));
    EXPECT_TRUE(form->Available());
    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("CommonListForm.Refresh failed"));
    EXPECT_EQ(server.Requests<Pager>("searchStock").at(0).keyword(), " 春 ") << "the keyword goes as typed";

    // Rows added before a failure stay.
    auto partly = std::make_shared<BaseListDataProvider>("部分", [](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        add({"甲", "", "", {}, {}});
        throw std::runtime_error("the second page is gone");
        co_return;
    });
    form->Close(true);
    form = OpenList(partly);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(RowTexts(form, "Left"), QStringList{"甲"});
    EXPECT_FALSE(HintShown(form));
}

TEST_F(CommonListTest, TheCloseButtonClosesTheList)
{
    CommonListForm* form = OpenList(ListProviders::MyBonuses());
    ASSERT_NE(form, nullptr);
    // Taken while the form is open, since after the click the form pointer should no longer be
    // used.
    const int serial = form->SerialId();
    Click(FormNode("CommonListForm", "Window/CloseButton"));
    Step(0.1f, 5);
    EXPECT_FALSE(ui.HasUIForm(serial));
}

TEST_F(CommonListTest, ARowsTapRunsItsAction)
{
    int taps = 0;
    auto provider = std::make_shared<BaseListDataProvider>("点", [&](const BaseListDataProvider::AddItem& add) -> QCoro::Task<> {
        add({"甲", "", "", [&] { ++taps; }, {}});
        co_return;
    });
    CommonListForm* form = OpenList(provider);
    ASSERT_NE(form, nullptr);
    Click(FormNode("CommonListForm", "Window/Scroll View/Viewport/List/CommonListItem(Clone)"));
    EXPECT_EQ(taps, 1);
}

// The screenshot of a long list for review: 99 words of the listed board.
TEST_F(CommonListTest, NinetyNineRowsScroll)
{
    StockBriefPage page;
    const char* names[] = {"春风", "秋水", "明月", "青山", "流云", "细雨", "长河", "落霞", "孤鹜", "松涛"};
    // The change runs from -411 to 411 in steps of 137, which brings rising, falling and unchanged
    // rows into the list. The last index is 98, so the last name is names[8], the 孤鹜 expected at
    // the end of the list.
    for (int i = 0; i < 99; ++i)
        *page.add_content() = Stock(i + 1, names[i % 10], 4, (i % 7 - 3) * 137, 1000 + i * 37, 5000000 + i * 91000);
    server.SetReply("getTopicStock", page);
    CommonListForm* form = OpenList(ListProviders::BoardStocks([] { return 4; }));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->RowData().rowCount(), 99);
    // Row items are made on demand while the data holds all 99, so Rows() must not be used to
    // count the list.
    EXPECT_LT(form->Rows().size(), 20) << "rows are made for what is on screen";
    QQuickItem* view = FormNode("CommonListForm", "Window/Scroll View/Viewport/List");
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->property("contentHeight").toReal(), view->height() * 3);
    // Scrolled to the end, the last rows are made and show the last words.
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    // The view needs a frame to make the items for its new position.
    Frame();
    EXPECT_EQ(engine::NodePath::Find(form->Rows().last(), "Left")->property("text").toString(), "孤鹜");
    QMetaObject::invokeMethod(view, "positionViewAtBeginning");
    Frame();
    const auto requests = server.Requests<BoardPager>("getTopicStock");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].board(), 4);
    EXPECT_EQ(requests[0].topic(), -1);
    // The pager is sent although its size is 0; in protobuf a message field that is set differs
    // from one left out, even when its content is all defaults.
    EXPECT_TRUE(requests[0].has_pager());
    EXPECT_EQ(requests[0].pager().size(), 0) << "the page size is left to the server";
    Step(0.4f, 2);
    // The picture is written only when the variable names a folder, so an ordinary run leaves no
    // file behind.
    if (qEnvironmentVariableIsSet("ZISHI_SCREENS"))
        Screenshot(QDir(qEnvironmentVariable("ZISHI_SCREENS")).filePath("common-list-99-rows.png"));
}

} // namespace
