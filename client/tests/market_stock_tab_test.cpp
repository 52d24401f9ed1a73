#include "support/ScreenFixture.h"

#include "data/MoneyUtility.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "lists/CommonListForm.h"
#include "market/MainForm.h"
#include "market/MainStockTab.h"
#include "trading/SetStockForm.h"
#include "trading/StockDetailForm.h"

#include <QDir>

#include <ctime>

// The stock tab against the fake game server: which list it asks for, what each word shows, and the
// three activity lists.
namespace {

using namespace com::brindlecove::grpc::service;

// Words with this owner count as the player's own. Owner 7 in the tests is some other player and 0
// is nobody.
constexpr int Me = 42;

// Price and value are in thousandths, the change in hundredths of a percent: 100 shows as 0.1,
// 5000 as 5 and a change of 1234 as +12.34%. The default status 4 reads 已上市, while 0 reads 审核中 and
// 1 reads 募集中.
StockBrief Word(int id, const char* name, int owner, int change = 0, int64_t price = 100, int64_t value = 5000,
                int status = 4)
{
    StockBrief stock;
    stock.set_id(id);
    stock.set_name(name);
    stock.set_owner(owner);
    stock.set_changepercentage(change);
    stock.set_price(price);
    stock.set_marketvalue(value);
    stock.set_status(status);
    return stock;
}

// Keeps the order of the words given, which is the order the tests expect of the items on the
// screen.
StockBriefPage Page(std::initializer_list<StockBrief> words)
{
    StockBriefPage page;
    for (const StockBrief& word : words)
        *page.add_content() = word;
    return page;
}

class StockTabTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
        gameData.accountInfo = std::make_shared<AccountInfo>();
        gameData.accountInfo->set_id(Me);
        gameData.accountFresh = true;
    }

    // The main form on its stock tab.
    MainStockTab* OpenTab()
    {
        MainForm* main = Open<MainForm>();
        if (!main)
            return nullptr;
        // The bar has its place only once the form is laid out.
        Frame();
        Click(FormNode("MainForm", "Bottom/3"));
        Frame();
        // The tab belongs to the main form, so the pointer is good only as long as that form
        // exists.
        return &main->StockTab();
    }
    // Below the content root, node 1 is the switch between the two lists and node 2 opens the form
    // for a new word.
    QQuickItem* TabNode(const QString& path) const
    {
        return FormNode("MainForm", "Content/MainStockTab/" + MainStockTab::ContentPath + path);
    }
    QString SwitchLabel() const { return TextOf(TabNode("1/Label")); }
    // A hint that cannot be found counts as hidden.
    bool HintShown() const
    {
        QQuickItem* hint = TabNode("Stocks/NoStockHint");
        return hint && hint->isVisible();
    }
    // Reads the texts as displayed, so a name cut to fit comes back with its ellipsis.
    QStringList Names(MainStockTab* tab) const
    {
        QStringList names;
        for (MyStockListItem* item : tab->Items())
            names << item->textName.Text();
        return names;
    }
};

// The call order carries the proof: myWatch on opening, myHolding and myWatch for the two presses,
// then one more myWatch on the return. The lists differ in words and length, so leftover items
// would show.
TEST_F(StockTabTest, TheSwitchAlternatesTheWatchedAndHeldListsAndNamesTheListShown)
{
    server.SetReply("myWatch", Page({Word(1, "春风", 7)}));
    server.SetReply("myHolding", Page({Word(2, "秋水", 7), Word(3, "明月", 7)}));
    MainStockTab* tab = OpenTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(server.CallOrder(), std::vector<std::string>{"myWatch"}) << "one fetch when the tab is first shown";
    EXPECT_EQ(SwitchLabel(), "我的关注") << "the authored label";
    EXPECT_EQ(Names(tab), QStringList{"春风"});
    // The server picks the page: nothing in the pager is set.
    EXPECT_EQ(server.Requests<Pager>("myWatch").at(0).ByteSizeLong(), 0u);

    Click(TabNode("1"));
    EXPECT_EQ(server.CallCount("myHolding"), 1u);
    EXPECT_EQ(server.Requests<Pager>("myHolding").at(0).ByteSizeLong(), 0u);
    EXPECT_EQ(SwitchLabel(), "我的持仓");
    EXPECT_FALSE(tab->IsWatch());
    EXPECT_EQ(Names(tab), (QStringList{"秋水", "明月"}));

    Click(TabNode("1"));
    EXPECT_EQ(server.CallOrder(), (std::vector<std::string>{"myWatch", "myHolding", "myWatch"}));
    EXPECT_EQ(SwitchLabel(), "我的关注");
    EXPECT_EQ(Names(tab), QStringList{"春风"}) << "the old items are gone, none twice";

    // Leaving the tab and coming back fetches the list the switch names.
    Click(FormNode("MainForm", "Bottom/1"));
    Click(FormNode("MainForm", "Bottom/3"));
    // The opening, the second press and the return make three.
    EXPECT_EQ(server.CallCount("myWatch"), 3u);
}

TEST_F(StockTabTest, EachWordShowsItsFiguresAndOnlyThePlayersOwnGetsTheOwnerLook)
{
    // The name column of a list item holds about eight characters; a longer one is cut to fit.
    server.SetReply("myWatch", Page({Word(5, "春风", Me, 1234, 12345, 123456789, 0),
                                     Word(6, "一二三四五六七八九十甲乙丙丁", 7, -250, 800, 80000, 1),
                                     Word(7, "明月", 0, 0, 100, 5000, 4)}));
    MainStockTab* tab = OpenTab();
    ASSERT_NE(tab, nullptr);
    const QList<MyStockListItem*> items = tab->Items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_FALSE(HintShown());

    struct Expected
    {
        QString status, price, change, value;
        bool owned;
        int trend;
    };
    // The first row traced: price 12345 is 12.345; value 123456789 is 123456.789, which is
    // 12.3456789万 and rounds to 12.346万. The trend is the sign of the change, and a change of 0
    // still gets a plus sign.
    const Expected expected[] = {
        {"审核中", "12.345", "+12.34%", "12.346万", true, 1},
        {"募集中", "0.8", "-2.5%", "80", false, -1},
        {"已上市", "0.1", "+0%", "5", false, 0},
    };
    for (int i = 0; i < 3; ++i) {
        MyStockListItem* item = items[i];
        EXPECT_EQ(item->textStatus.Text(), expected[i].status) << i;
        EXPECT_EQ(item->textPrice.Text(), expected[i].price) << i;
        EXPECT_EQ(item->textChange.Text(), expected[i].change) << i;
        EXPECT_EQ(item->textValue.Text(), expected[i].value) << i;
        EXPECT_EQ(item->spriteBgOwner.IsVisible(), expected[i].owned) << i;
        EXPECT_EQ(item->IsOwned(), expected[i].owned) << i;
        EXPECT_EQ(item->Root()->property("trend").toInt(), expected[i].trend) << i;
    }
    EXPECT_EQ(items[0]->textName.Text(), "春风");
    const QString cut = items[1]->textName.Text();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    // The full name has 14 characters. The cut one must be shorter even with its ellipsis, and
    // without it must be the start of the full name.
    EXPECT_LT(cut.size(), 14);
    EXPECT_TRUE(QString("一二三四五六七八九十甲乙丙丁").startsWith(cut.chopped(1)));
    // Owner 0 is nobody, not a player whose account is missing.
    EXPECT_EQ(items[2]->StockId(), 7);

    // The tutorial's two paths.
    EXPECT_NE(FormNode("MainForm", "Content/MainStockTab/Section1/Scroll View/Viewport/Content/1"), nullptr);
    EXPECT_NE(FormNode("MainForm", "Content/MainStockTab/Section1/Scroll View/Viewport/Content/2"), nullptr);
    // Runs only when the variable is set; it saves a picture into the directory named there and
    // checks nothing.
    if (qEnvironmentVariableIsSet("ZISHI_SCREENS")) {
        Step(0.4f, 2);
        Screenshot(QDir(qEnvironmentVariable("ZISHI_SCREENS")).filePath("stock-tab-fixture.png"));
    }
}

// A long list is a recycling view inside the page: rows are made for what is in sight, the view
// follows the page as it scrolls, a refresh of a scrolled page keeps its rows in sight, and a row
// opens the word it shows, not the one the view first made it for.
TEST_F(StockTabTest, AThousandWordsMakeRowsOnlyForWhatIsInSightWhereverThePageIs)
{
    StockBriefPage page;
    for (int i = 0; i < 1000; ++i)
        *page.add_content() = Word(i + 1, ("字" + std::to_string(i + 1)).c_str(), 7);
    server.SetReply("myWatch", page);
    MainStockTab* tab = OpenTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Words().Count(), 1000);
    EXPECT_LT(tab->Items().size(), 30);
    EXPECT_EQ(Names(tab).value(0), "字1");
    QQuickItem* viewport = FormNode("MainForm", "Content/MainStockTab/Section1/Scroll View/Viewport");
    ASSERT_NE(viewport, nullptr);
    const qreal rowHeight = tab->Items()[0]->Root()->height();
    EXPECT_GT(viewport->property("contentHeight").toReal(), rowHeight * 1000) << "the page is as long as every row";

    // The rows in sight wherever the page is scrolled to: the middle, then the end.
    const auto shownAt = [&](qreal y) {
        viewport->setProperty("contentY", y);
        Frame();
        QStringList shown;
        const QRectF sight(0, 0, viewport->width(), viewport->height());
        for (MyStockListItem* item : tab->Items()) {
            const QRectF area = item->Root()->mapRectToItem(viewport, QRectF(0, 0, item->Root()->width(), 1));
            if (sight.contains(area.topLeft()))
                shown << item->textName.Text();
        }
        return shown;
    };
    const qreal end = viewport->property("contentHeight").toReal() - viewport->height();
    const QStringList middle = shownAt(end / 2);
    ASSERT_FALSE(middle.isEmpty());
    EXPECT_TRUE(middle.contains("字500")) << middle.join(' ').toStdString();
    EXPECT_LT(tab->Items().size(), 30);
    const QStringList last = shownAt(end);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_EQ(last.last(), "字1000");

    // Fetched again while scrolled, the page stays where it was and its rows show the new reply.
    StockBriefPage renamed;
    for (int i = 0; i < 1000; ++i)
        *renamed.add_content() = Word(i + 1, ("新" + std::to_string(i + 1)).c_str(), 7);
    server.SetReply("myWatch", renamed);
    tab->FetchData();
    Frame();
    EXPECT_NEAR(viewport->property("contentY").toReal(), end, 1.0);
    const QStringList after = shownAt(end);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.last(), "新1000");

    Click(engine::NodePath::Find(tab->Items().last()->Root(), "Button"));
    ASSERT_TRUE(WaitFor([&] { return Shown<StockDetailForm>() != nullptr; }));
    EXPECT_EQ(server.Requests<Num>("getStock").back().value(), 1000);
}

// Goes from an empty watched list to a filled held list and then to an empty held one, so the hint
// has to disappear and come back with the text of the other list.
TEST_F(StockTabTest, AnEmptyListShowsTheHintForTheListShown)
{
    server.SetReply("myWatch", StockBriefPage());
    server.SetReply("myHolding", Page({Word(2, "秋水", 7)}));
    MainStockTab* tab = OpenTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(HintShown());
    EXPECT_TRUE(tab->Items().isEmpty());
    EXPECT_EQ(TextOf(TabNode("Stocks/NoStockHint/Text")), "还没有关注的文字，去大盘看看吧");

    Click(TabNode("1"));
    EXPECT_FALSE(HintShown());
    server.SetReply("myHolding", StockBriefPage());
    // The held list is the current one here, so the return asks for myHolding and gets the empty
    // page just set.
    Click(FormNode("MainForm", "Bottom/1"));
    Click(FormNode("MainForm", "Bottom/3"));
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(TextOf(TabNode("Stocks/NoStockHint/Text")), "还没有持有的文字");
}

// Covers a failed refresh of the current list and a failed switch to the other. In both the old
// items must stay, so the tab may drop them only once a good reply is there.
TEST_F(StockTabTest, AFailedFetchKeepsTheListAndAFailedSwitchKeepsTheLabel)
{
    server.SetReply("myWatch", Page({Word(1, "春风", 7), Word(2, "秋水", Me)}));
    MainStockTab* tab = OpenTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->Items().size(), 2);

    // Makes sure that the log line searched for below comes from this failure.
    Log::ClearHistory();
    server.SetStatus("myWatch", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    Click(FormNode("MainForm", "Bottom/1"));
    Click(FormNode("MainForm", "Bottom/3"));
    EXPECT_EQ(server.CallCount("myWatch"), 2u);
    EXPECT_EQ(Names(tab), (QStringList{"春风", "秋水"})) << "a failed fetch must not empty the list";
    EXPECT_FALSE(HintShown());
    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("MainStockTab.OnBecameVisible failed"));

    server.SetStatus("myHolding", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    Click(TabNode("1"));
    EXPECT_EQ(server.CallCount("myHolding"), 1u);
    // The mode changes only after the other list has arrived, so mode, label and items still agree
    // after the failure.
    EXPECT_TRUE(tab->IsWatch());
    EXPECT_EQ(SwitchLabel(), "我的关注") << "the label names the list still shown";
    EXPECT_EQ(Names(tab), (QStringList{"春风", "秋水"}));
}

TEST_F(StockTabTest, TheActivityButtonsOpenTheirListsWithTheFirstNinetyNine)
{
    // The bonus time is shown in the device's zone; the test fixes the zone.
    qputenv("TZ", "Asia/Shanghai");
    // The C library may go on using the old zone until tzset makes it read TZ again.
    tzset();
    OrderPage orders;
    OrderInfo* order = orders.add_content();
    order->set_stockname("春风");
    order->set_type(0);
    order->set_status(1);
    order->set_price(1500);
    order->set_amount(3);
    order->set_totalmoney(4500);
    server.SetReply("listOrder", orders);
    StockAttributePage claims;
    StockAttribute* claim = claims.add_content();
    claim->set_stockname("秋水");
    claim->set_type(2);
    claim->set_price(100);
    claim->set_amount(30);
    claim->set_value(3000);
    server.SetReply("myClaim", claims);
    StockAttributePage bonuses;
    StockAttribute* bonus = bonuses.add_content();
    bonus->set_stockname("明月");
    bonus->set_type(1);
    bonus->set_time(1700000000000); // 2023-11-14 22:13:20 UTC
    bonus->set_value(1250);
    server.SetReply("myBonus", bonuses);

    MainStockTab* tab = OpenTab();
    ASSERT_NE(tab, nullptr);
    struct Case
    {
        const char* button;
        const char* method;
        QString title, main, description, right;
    };
    // Money is in thousandths: 1500 reads 1.5, 4500 reads 4.5 and 1250 reads 1.25. The bonus time
    // is in milliseconds, and the zone set above is eight hours ahead of UTC, so 22:13 becomes
    // 06:13 of the next day.
    const Case cases[] = {
        {"Activity/Order", "listOrder", "订单列表", "春风", "卖出 · 部分成交 · 单价1.5 × 3字", "4.5文气"},
        {"Activity/Claim", "myClaim", "我的申购", "秋水", "已退款 · 单价0.1 × 30字", "3文气"},
        {"Activity/Bonus", "myBonus", "创作分红", "明月", "交易分红 · 2023-11-15 06:13", "1.25文气"},
    };
    for (const Case& c : cases) {
        Click(TabNode(c.button));
        ASSERT_TRUE(WaitFor([&] { return Shown<CommonListForm>() != nullptr; })) << c.button;
        CommonListForm* list = Shown<CommonListForm>();
        ASSERT_NE(list, nullptr) << c.button;
        const auto requests = server.Requests<Pager>(c.method);
        // Counts per method, so each button must have sent its own single request.
        ASSERT_EQ(requests.size(), 1u) << c.method;
        EXPECT_EQ(requests[0].page(), 0) << c.method;
        EXPECT_EQ(requests[0].size(), 99) << c.method;
        EXPECT_EQ(list->Provider()->GetTitle(), c.title);
        ASSERT_EQ(list->RowData().rowCount(), 1) << c.method;
        const ListItemData* rowData = list->RowData().Row(0);
        ASSERT_NE(rowData, nullptr);
        const ListItemData& row = *rowData;
        EXPECT_EQ(row.Main, c.main) << c.method;
        EXPECT_EQ(row.Description, c.description) << c.method;
        EXPECT_EQ(row.Right, c.right) << c.method;
        EXPECT_FALSE(row.Action) << c.method;
        // With this list still open, the wait in the next pass would end at once and find the
        // earlier list. The steps give the closing time to finish.
        list->Close(true);
        Step(0.1f, 3);
    }
    // TZ holds for the whole process and would carry over into later tests. The tzset after it is
    // needed for the C library to notice the change.
    qunsetenv("TZ");
    tzset();
}

TEST_F(StockTabTest, CreateOpensTheEmptyWordFormAndClosingItShowsTheListAnew)
{
    server.SetReply("myWatch", StockBriefPage());
    MainStockTab* tab = OpenTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(server.CallCount("myWatch"), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.CallCount("myWatch"), 1u) << "showing the tab fetches once, not again when it is drawn";

    Click(TabNode("2"));
    ASSERT_TRUE(WaitFor([&] { return Shown<::SetStockForm>() != nullptr; }));
    ::SetStockForm* form = Shown<::SetStockForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsEditing());

    // The word is there now: the creator watches it at once.
    server.SetReply("myWatch", Page({Word(9, "晴川", Me, 0, 0, 0, 0)}));
    form->Close(true);
    ASSERT_TRUE(WaitFor([&] { return server.CallCount("myWatch") == 2u; }));
    Settle();
    EXPECT_EQ(server.CallCount("myWatch"), 2u);
    ASSERT_EQ(tab->Items().size(), 1);
    EXPECT_EQ(tab->Items()[0]->textStatus.Text(), "审核中");
    EXPECT_TRUE(tab->Items()[0]->IsOwned());
}

} // namespace

namespace {

// The fake game server has no market extension: whether or not the flag says there is one, the held
// words are listed as the game's protocol gives them, without cost lines.
TEST_F(StockTabTest, HeldWordsShowNoCostsWithoutTheExtensionNorWhenItFails)
{
    server.SetReply("myWatch", StockBriefPage());
    server.SetReply("myHolding", Page({Word(2, "秋水", 7), Word(3, "明月", 7)}));
    gameData.marketExtension = false;
    MainStockTab* tab = OpenTab();
    ASSERT_NE(tab, nullptr);
    for (const bool extension : {false, true}) {
        gameData.marketExtension = extension;
        // The first pass starts on the watched list, so one press reaches the held one. The second
        // pass starts on the held list: this press leads to the watched one and the next leads
        // back, which fetches the held words again under the new flag.
        Click(TabNode("1"));
        if (tab->IsWatch())
            Click(TabNode("1"));
        ASSERT_FALSE(tab->IsWatch());
        // With the flag on, the request for costs fails, and that must not take the list of words
        // with it.
        EXPECT_EQ(Names(tab), (QStringList{"秋水", "明月"})) << extension;
        for (MyStockListItem* item : tab->Items()) {
            EXPECT_FALSE(item->textCost.Item()->isVisible()) << extension;
            EXPECT_FALSE(item->textProfit.Item()->isVisible()) << extension;
            EXPECT_FALSE(item->textProfitPercent.Item()->isVisible()) << extension;
        }
    }
    gameData.marketExtension = false;
}

TEST_F(StockTabTest, APositionGivesTheRowItsCostProfitAndRoundedPercentage)
{
    struct Case
    {
        int64_t averageCost, profit;
        double percent;
        QString cost, profitText, percentText;
        int trend;
    } cases[] = {
        {248, -12, -0.0967, "0.248", "-0.012", "-0.1%", -1},
        {1234, 5000, 12.345, "1.234", "+5", "+12.35%", 1},
        {100, 0, 0.0, "0.1", "+0", "+0%", 0},
    };
    const StockBrief word = Word(2, "秋水", 7);
    const QVariantMap plain = MyStockListItem::Values(word);
    EXPECT_FALSE(plain.value("showCost").toBool());
    EXPECT_EQ(plain.value("valueText").toString(), MoneyUtility::GetString(word.marketvalue()))
        << "without a position the word's own market value, as ever";
    for (const Case& c : cases) {
        MyStockListItem::Position position;
        position.set_stock_id(2);
        // A hundred of the word's 50000 shares at 0.162: the player's 16.2, not the word's 8100.
        position.set_amount(100);
        position.set_price(162);
        position.set_market_value(16200);
        position.set_average_cost(c.averageCost);
        position.set_profit(c.profit);
        position.set_profit_percent(c.percent);
        const QVariantMap properties = MyStockListItem::Values(word, &position);
        EXPECT_TRUE(properties.value("showCost").toBool());
        EXPECT_EQ(properties.value("amountText").toString(), "100字");
        EXPECT_EQ(properties.value("valueText").toString(), "16.2");
        EXPECT_EQ(properties.value("costText").toString(), c.cost);
        EXPECT_EQ(properties.value("profitText").toString(), c.profitText);
        EXPECT_EQ(properties.value("profitPercentText").toString(), c.percentText);
        EXPECT_EQ(properties.value("profitTrend").toInt(), c.trend);
    }
}

} // namespace
