#include "support/ScreenFixture.h"

#include "engine/Log.h"
#include "lists/CommonListForm.h"
#include "market/MainForm.h"
#include "market/MainMarketTab.h"
#include "market/TopicBoxComponent.h"
#include "market/TopicSectionComponent.h"

#include <QDir>

#include <map>
#include <mutex>

namespace {

using namespace com::brindlecove::grpc::service;

// A parent of 0 or -1 makes a first-level topic with a section of its own; any other parent is the
// id of the topic whose section holds it.
TopicInfo Topic(int id, const char* name, int parent)
{
    TopicInfo topic;
    topic.set_id(id);
    topic.set_name(name);
    topic.set_parentid(parent);
    return topic;
}

TopicMarketData Figures(int id, int diff, int diffPercentage, int64_t marketValue, int64_t collecting,
                        int64_t preparing)
{
    TopicMarketData data;
    data.set_id(id);
    data.set_diff(diff);
    data.set_diffpercentage(diffPercentage);
    data.set_marketvalue(marketValue);
    data.set_collecting(collecting);
    data.set_preparing(preparing);
    return data;
}

// A small world: 文学 with seven topics with figures (six boxes and the more button), 生活 with a topic
// but no figures, 科技 (parentId -1 is a section too) whose figures come first, and a figure for a
// topic nobody knows.
class MarketTabTest : public ScreenFixture
{
  protected:
    // The position gives the id: entry i becomes topic 11 + i, so 诗词 is 11 and 对联 is 17.
    const char* const literature[7] = {"诗词", "成语", "小说", "散文", "典故", "神话", "对联"};

    void SetUp() override
    {
        // The base class goes first, because the server and gameData used below belong to it.
        ScreenFixture::SetUp();
        Connect();
        AllTopicInfo catalogue;
        *catalogue.add_content() = Topic(1, "文学", 0);
        *catalogue.add_content() = Topic(2, "生活", 0);
        *catalogue.add_content() = Topic(3, "科技", -1);
        for (int i = 0; i < 7; ++i)
            *catalogue.add_content() = Topic(11 + i, literature[i], 1);
        *catalogue.add_content() = Topic(21, "美食", 2);
        *catalogue.add_content() = Topic(31, "游戏", 3);
        *catalogue.add_content() = Topic(32, "航天", 3);
        gameData.StoreTopicCatalogue(catalogue);

        // The map is read when a request arrives, so a test can change a board with SetBoard and
        // see it at the next fetch. The lock is needed even here: operator[] inserts an empty
        // reply for a board that was never set.
        server.SetHandler<Num, BoardStaticsInfo>("boardStatistic", [this](const Num& request, BoardStaticsInfo* reply) {
            std::lock_guard lock(m_Mutex);
            *reply = m_Boards[request.value()];
            return grpc::Status::OK;
        });
        // Board 4 is the listed one, 3 preparing and 1 crowd-funding. The totals sit on both sides
        // of the 万 limit: 12345 becomes 1.234万 while 10000 stays as it is.
        SetBoard(4, 12345, 10000, 123456789);
        SetBoard(3, 10000, 50000, 5000);
        SetBoard(1, 7, 100001, 100000000);
    }

    // Replaces the whole reply of a board. The order of the entries matters to the tests: topic 31
    // is at index 0, topics 11 to 17 at 1 to 7, the unknown 99 at 8 and 32 at 9.
    void SetBoard(int board, int count, int64_t amount, int64_t value)
    {
        BoardStaticsInfo info;
        info.set_count(count);
        info.set_amount(amount);
        info.set_value(value);
        *info.add_topicdata() = Figures(31, 500, 120, 900000, 0, 0);
        *info.add_topicdata() = Figures(11, -1500, -25, 3000000, 120000, 800);
        *info.add_topicdata() = Figures(12, 0, 0, 2000000, 5, 6);
        // Gives topics 13 to 17 rising changes, from 200 to 600, with the same market value.
        for (int i = 2; i < 7; ++i)
            *info.add_topicdata() = Figures(11 + i, 100 * i, i, 1000000, 1, 1);
        *info.add_topicdata() = Figures(99, 1, 1, 1, 1, 1);
        *info.add_topicdata() = Figures(32, -20, -3, 400000, 0, 0);
        // Taken only now, since the reply is built in a local and just the map is shared with the
        // handler.
        std::lock_guard lock(m_Mutex);
        m_Boards[board] = info;
    }

    // Returns null if the form does not open, so callers assert on the result before they touch
    // any node. Selecting the tab already fetches board 4, which is why the tests can read totals
    // and sections straight away.
    MainForm* OpenMarket()
    {
        MainForm* form = Open<MainForm>();
        if (!form)
            return nullptr;
        Step(0.4f, 2); // past the fade-in: a see-through form takes no taps
        Frame();
        Click(FormNode("MainForm", "Bottom/2"));
        Frame();
        return form;
    }

    QQuickItem* Market(const QString& path) const { return FormNode("MainForm", "Content/MainMarketTab/" + path); }
    QQuickItem* Content(const QString& path) const { return Market("Section2/Scroll View/Viewport/Content/" + path); }
    QString Totals() const { return TextOf(Content("Statistics/Panel/Statics")); }
    QString BoardLabel() const { return TextOf(Market("Section1/Board/Label")); }

    // Looks at direct children only and keeps their order, which the tests compare with the
    // catalogue and the figures. A null parent gives an empty list, so a wrong path shows up as a
    // wrong count and not as a crash.
    static QList<QQuickItem*> Named(QQuickItem* parent, const QString& name)
    {
        QList<QQuickItem*> items;
        if (parent)
            for (QQuickItem* child : parent->childItems())
                if (child->objectName() == name)
                    items << child;
        return items;
    }
    QList<QQuickItem*> Sections() const { return Named(Content("Topics"), "TopicSection(Clone)"); }
    static QList<QQuickItem*> Boxes(QQuickItem* section)
    {
        return Named(engine::NodePath::Find(section, "Topics"), "TopicBox(Clone)");
    }
    // The marker keeps a node that is not there distinct from one whose text is empty.
    static QString Part(QQuickItem* item, const char* path)
    {
        QQuickItem* part = engine::NodePath::Find(item, path);
        return part ? part->property("text").toString() : QStringLiteral("<missing>");
    }
    // isVisible is the effective visibility, so a hidden ancestor makes the part count as hidden
    // too, and so does a path that finds nothing.
    static bool ShownIn(QQuickItem* item, const char* path)
    {
        QQuickItem* part = engine::NodePath::Find(item, path);
        return part && part->isVisible();
    }
    QStringList BoxTexts(QQuickItem* section, const char* part) const
    {
        QStringList texts;
        for (QQuickItem* box : Boxes(section))
            texts << Part(box, part);
        return texts;
    }

    // The newest of `count` open lists, once that many are open.
    CommonListForm* ShownList(int count = 1)
    {
        // Forms that are not Available are left out, so a list that is still held by the UI but
        // not usable does not add to the count.
        auto open = [&] {
            QList<CommonListForm*> lists;
            for (fw::UIFormLogic* form : ui.GetUIForms(AssetUtility::GetUIFormAsset("CommonListForm")))
                if (form->Available())
                    lists << dynamic_cast<CommonListForm*>(form);
            return lists;
        };
        WaitFor([&] { return open().size() >= count; });
        Frame();
        // Counted afresh after the frame. Too few lists give null, which the callers turn into a
        // stop with ASSERT_NE.
        const QList<CommonListForm*> lists = open();
        return lists.size() >= count ? lists.last() : nullptr;
    }
    QStringList ListTexts(CommonListForm* list, const char* part) const
    {
        QStringList texts;
        for (QQuickItem* row : list->Rows())
            texts << Part(row, part);
        return texts;
    }

    std::mutex m_Mutex;
    // Reply by board number; lock m_Mutex for each access, since the server's handler uses the map
    // as well.
    std::map<int, BoardStaticsInfo> m_Boards;
};

TEST(MarketNumberText, CountsAreSegmentedFromTenThousandAndOneUp)
{
    ScreenHost host;
    ASSERT_TRUE(host.Init());
    struct Case
    {
        int64_t n;
        QString text;
    };
    for (const Case& c :
         {Case{0, "0"}, Case{10000, "10000"}, Case{10001, "1万"}, Case{10005, "1万"}, Case{10006, "1.001万"},
          Case{12345, "1.234万"}, Case{50000, "5万"}, Case{123456789, "1.235亿"}, Case{-50000, "-50000"}})
        EXPECT_EQ(MainMarketTab::GetNumberString(c.n), c.text) << c.n;
    host.Shutdown();
}

TEST_F(MarketTabTest, TheBoardButtonCyclesPreparingCrowdFundingListedWithOneFetchEach)
{
    ASSERT_NE(OpenMarket(), nullptr);
    EXPECT_EQ(BoardLabel(), "上市板") << "the authored label until the first switch";
    EXPECT_EQ(Totals(), "文字 1.234万 支 · 流通 10000 字\n总市值 12.346万 文气");

    // Within this test the name hides the fixture's Step function, which advances time.
    struct Step
    {
        int board;
        QString label, totals;
    };
    // The cycle from the opening board 4 is 3, 1 and back to 4. The last total is in thousandths:
    // 123456789 is 123456.789 and shows as 12.346万, and 5000 shows as 5. The amount 100001 is
    // 10.0001万 and loses its decimals, giving 10万.
    const Step steps[] = {
        {3, "预备板", "文字 10000 支 · 流通 5万 字\n总市值 5 文气"},
        {1, "众筹板", "文字 7 支 · 流通 10万 字\n总市值 100000 文气"},
        {4, "上市板", "文字 1.234万 支 · 流通 10000 字\n总市值 12.346万 文气"},
    };
    for (const Step& step : steps) {
        // Cleared before the tap, so the single request counted below can only come from this
        // switch.
        server.ClearRequests();
        Click(Market("Section1/Board"));
        Frame();
        const auto requests = server.Requests<Num>("boardStatistic");
        ASSERT_EQ(requests.size(), 1u) << step.board;
        EXPECT_EQ(requests[0].value(), step.board);
        EXPECT_EQ(BoardLabel(), step.label);
        EXPECT_EQ(Totals(), step.totals);
        EXPECT_EQ(Sections().size(), 3) << "every fetch rebuilds the sections from scratch";
    }

    // Leaving the tab and coming back fetches the board that was shown, not the first one.
    Click(Market("Section1/Board"));
    // The loop ended on board 4, so the tap just before moved to 3, and that is the number the
    // fetch on return must carry.
    Click(FormNode("MainForm", "Bottom/1"));
    server.ClearRequests();
    Click(FormNode("MainForm", "Bottom/2"));
    ASSERT_EQ(server.Requests<Num>("boardStatistic").size(), 1u);
    EXPECT_EQ(server.Requests<Num>("boardStatistic")[0].value(), 3);
}

// The figures arrive with topic 31 first and an unknown topic near the end, so the test can tell
// catalogue order, which rules the sections, from figure order, which rules the boxes within one.
TEST_F(MarketTabTest, OneSectionPerFirstLevelTopicWithAtMostSixBoxesInFigureOrder)
{
    ASSERT_NE(OpenMarket(), nullptr);
    const QList<QQuickItem*> sections = Sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(Part(sections[0], "Header/Title"), "文学");
    EXPECT_EQ(Part(sections[1], "Header/Title"), "生活");
    EXPECT_EQ(Part(sections[2], "Header/Title"), "科技") << "catalogue order, whatever the figures' order";

    // 对联 has figures too but comes seventh, so it gets no box and makes the more button appear.
    EXPECT_EQ(BoxTexts(sections[0], "Name"), (QStringList{"诗词", "成语", "小说", "散文", "典故", "神话"}));
    EXPECT_TRUE(ShownIn(sections[0], "Header/More")) << "seven topics with figures";
    EXPECT_TRUE(Boxes(sections[1]).isEmpty()) << "a topic without figures has no box";
    EXPECT_FALSE(ShownIn(sections[1], "Header/More"));
    EXPECT_EQ(BoxTexts(sections[2], "Name"), (QStringList{"游戏", "航天"}))
        << "figure order; the unknown topic between them is skipped";
    EXPECT_FALSE(ShownIn(sections[2], "Header/More"));

    // Listed board: market value, signed change and signed percentage, one per line, coloured by sign.
    const QList<QQuickItem*> boxes = Boxes(sections[0]);
    EXPECT_EQ(Part(boxes[0], "Detail"), "3000\n-1.5\n-0.25%");
    // Zero carries a plus sign in both lines, yet its trend is 0 and not 1.
    EXPECT_EQ(Part(boxes[1], "Detail"), "2000\n+0\n+0%");
    EXPECT_EQ(boxes[0]->property("trend").toInt(), -1);
    EXPECT_EQ(boxes[1]->property("trend").toInt(), 0);
    EXPECT_EQ(Boxes(sections[2])[0]->property("trend").toInt(), 1);
    EXPECT_TRUE(boxes[0]->property("useTrend").toBool());

    // The other boards show what remains to subscribe: collecting on crowd-funding, preparing on preparing.
    Click(Market("Section1/Board"));
    Frame();
    // Looked up anew because the switch replaced the sections; the boxes list above belongs to
    // board 4. Topic 11 has 800 preparing here and 120000 collecting on the next board, shown as
    // 12万.
    EXPECT_EQ(Part(Boxes(Sections()[0])[0], "Detail"), "剩余可申购\n800");
    Click(Market("Section1/Board"));
    Frame();
    EXPECT_EQ(Part(Boxes(Sections()[0])[0], "Detail"), "剩余可申购\n12万");
    EXPECT_FALSE(Boxes(Sections()[0])[0]->property("useTrend").toBool());

    // Exactly six topics with figures: six boxes and no more button.
    SetBoard(4, 1, 1, 1);
    {
        // The inner block releases the lock before the tap. Held any longer, it would keep the
        // boardStatistic handler from answering.
        std::lock_guard lock(m_Mutex);
        auto* data = m_Boards[4].mutable_topicdata();
        // Index 7 because topic 31 takes index 0 and topics 11 to 17 follow it.
        data->erase(data->begin() + 7); // 对联, the seventh of 文学
    }
    // Moves from board 1 on to 4, whose reply was just changed.
    Click(Market("Section1/Board"));
    Frame();
    EXPECT_EQ(Boxes(Sections()[0]).size(), 6);
    EXPECT_FALSE(ShownIn(Sections()[0], "Header/More"));
    // Saves a picture only when the variable names a directory; the checks above do not depend on
    // it.
    if (qEnvironmentVariableIsSet("ZISHI_SCREENS")) {
        Step(0.4f, 2);
        Frame();
        Screenshot(QDir(qEnvironmentVariable("ZISHI_SCREENS")).filePath("market-tab-small-world.png"));
    }
}

TEST_F(MarketTabTest, ABoardWithoutWordsSaysSoInsteadOfTilesWithNothingLeft)
{
    SetBoard(3, 0, 0, 0);
    ASSERT_NE(OpenMarket(), nullptr);
    EXPECT_TRUE(Content("Topics")->isVisible());
    EXPECT_FALSE(Content("EmptyBoard")->isVisible());

    Click(Market("Section1/Board")); // to the preparing board, which has no word
    Frame();
    EXPECT_EQ(BoardLabel(), "预备板");
    EXPECT_FALSE(Content("Topics")->isVisible()) << "no tiles of 剩余可申购 0";
    ASSERT_TRUE(Content("EmptyBoard")->isVisible());
    EXPECT_EQ(TextOf(Content("EmptyBoard/Title")), "本板暂时还没有文字");
    EXPECT_EQ(TextOf(Content("EmptyBoard/Note")), "募集满额的文字会在预备板等待上市。");
    EXPECT_EQ(Sections().size(), 3) << "the sections are still made, only not shown";
    EXPECT_TRUE(Content("Statistics/Panel/SeeMore")->isVisible()) << "the board's list stays at hand";
    if (qEnvironmentVariableIsSet("ZISHI_SCREENS")) {
        Step(0.4f, 2);
        Frame();
        Screenshot(QDir(qEnvironmentVariable("ZISHI_SCREENS")).filePath("market-tab-empty-board.png"));
    }

    Click(Market("Section1/Board")); // crowd-funding has words again
    Frame();
    EXPECT_TRUE(Content("Topics")->isVisible());
    EXPECT_FALSE(Content("EmptyBoard")->isVisible());
}

TEST_F(MarketTabTest, TheMoreButtonListsEverySectionTopicAndTopicsOpenTheirWords)
{
    ASSERT_NE(OpenMarket(), nullptr);
    Click(engine::NodePath::Find(Sections()[0], "Header/More"));
    CommonListForm* list = ShownList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TextOf(FormNode("CommonListForm", "Window/Title")), "题材一览");
    EXPECT_EQ(ListTexts(list, "Left"), (QStringList{"诗词", "成语", "小说", "散文", "典故", "神话", "对联"}));
    // The list puts change and percentage on one line, where the box has them on separate lines.
    EXPECT_EQ(ListTexts(list, "Bottom").first(), "-1.5 -0.25%");
    EXPECT_EQ(ListTexts(list, "Right").first(), "3000");
    EXPECT_EQ(server.CallCount("getTopicStock"), 0u) << "the topic list reads the store only";

    // A row of that list opens the topic's words on the section's board.
    StockBriefPage page;
    StockBrief* word = page.add_content();
    word->set_id(5);
    word->set_name("春风");
    word->set_status(4);
    word->set_changepercentage(0);
    word->set_price(1500);
    word->set_marketvalue(3000000);
    // Scripted before the tap, since the tap on the row sends the request at once.
    server.SetReply("getTopicStock", page);
    Click(FormNode("CommonListForm", "Window/Scroll View/Viewport/List/CommonListItem(Clone)"));
    // The topic list stays open below the new one, so two lists are awaited and the last is taken.
    CommonListForm* words = ShownList(2);
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(server.Requests<BoardPager>("getTopicStock").size(), 1u);
    BoardPager request = server.Requests<BoardPager>("getTopicStock")[0];
    EXPECT_EQ(request.board(), 4);
    EXPECT_EQ(request.topic(), 11);
    EXPECT_TRUE(request.has_pager());
    // has_pager above shows that the sub-message is sent, and zero bytes show that it is left at
    // its defaults.
    EXPECT_EQ(request.pager().ByteSizeLong(), 0u) << "no field of the pager is set";
    EXPECT_EQ(ListTexts(words, "Bottom"), QStringList{"已上市 +0% 3000"});
    EXPECT_EQ(ListTexts(words, "Right"), QStringList{"1.5"});

    // A box opens the same list for its own topic.
    words->Close(true);
    // Both lists are closed so that ShownList with its default count of one finds the list opened
    // next and not an old one.
    list->Close(true);
    Frame();
    server.ClearRequests();
    Click(Market("Section1/Board"));
    Frame();
    // Box 1 is 成语, topic 12, and the tap before moved to board 3, which gives the two numbers
    // checked below.
    Click(engine::NodePath::Find(Boxes(Sections()[0])[1], "Button"));
    ASSERT_NE(ShownList(), nullptr);
    request = server.Requests<BoardPager>("getTopicStock").at(0);
    EXPECT_EQ(request.board(), 3);
    EXPECT_EQ(request.topic(), 12);
}

// Topic -1 asks for the words of the whole board. Opening the list sends one request and the
// refresh button another, and both must name board 3, the one on show, and not the board the tab
// began with.
TEST_F(MarketTabTest, TheBoardListAsksForTheBoardShownWhenItFetches)
{
    ASSERT_NE(OpenMarket(), nullptr);
    Click(Market("Section1/Board"));
    Frame();
    Click(Content("Statistics/Panel/SeeMore"));
    CommonListForm* list = ShownList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TextOf(FormNode("CommonListForm", "Window/Title")), "文字列表");
    Click(FormNode("CommonListForm", "Window/RefreshButton"));
    const auto requests = server.Requests<BoardPager>("getTopicStock");
    ASSERT_EQ(requests.size(), 2u);
    for (const BoardPager& request : requests) {
        EXPECT_EQ(request.board(), 3);
        EXPECT_EQ(request.topic(), -1);
        EXPECT_TRUE(request.has_pager());
        EXPECT_EQ(request.pager().ByteSizeLong(), 0u);
    }
}

TEST_F(MarketTabTest, SearchRefusesAnEmptyKeywordAndSendsAnyOtherAsTyped)
{
    ASSERT_NE(OpenMarket(), nullptr);
    QQuickItem* input = Market("Section1/Search/Input");
    ASSERT_NE(input, nullptr);
    // Nothing has been typed yet, so the tap must end in a toast, with no call and no list.
    Click(Market("Section1/Search/Button"));
    EXPECT_EQ(Toasts(), QStringList{"请输入关键词"});
    EXPECT_EQ(server.CallCount("searchStock"), 0u);
    EXPECT_EQ(Shown<CommonListForm>(), nullptr);

    // Two spaces count as a keyword: only a truly empty input is refused, and nothing is trimmed.
    for (const QString& keyword : {QStringLiteral("  "), QStringLiteral("春")}) {
        server.ClearRequests();
        Type(input, keyword);
        Click(Market("Section1/Search/Button"));
        CommonListForm* list = ShownList();
        ASSERT_NE(list, nullptr) << keyword.toStdString();
        EXPECT_EQ(TextOf(FormNode("CommonListForm", "Window/Title")), "搜索结果");
        const auto requests = server.Requests<Pager>("searchStock");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(QString::fromStdString(requests[0].keyword()), keyword) << "sent as typed, spaces too";
        EXPECT_EQ(requests[0].page(), 0);
        // A search asks for page 0 with room for 99 entries.
        EXPECT_EQ(requests[0].size(), 99);
        EXPECT_EQ(input->property("text").toString(), "") << "the input is cleared";
        // Closed so that the next round's ShownList cannot return this list.
        list->Close(true);
        Frame();
    }
    // Still the one toast of the refused search; the two that went out added none.
    EXPECT_EQ(Toasts().size(), 1);
}

TEST_F(MarketTabTest, AFailedFetchLeavesTheBoardItsNameFiguresAndSectionsAsTheyWere)
{
    MainForm* form = OpenMarket();
    ASSERT_NE(form, nullptr);
    const QString totals = Totals();
    // The pointers themselves are kept, so the later comparison shows that the sections were not
    // rebuilt, even with equal content.
    const QList<QQuickItem*> sections = Sections();
    const QString firstDetail = Part(Boxes(sections[0])[0], "Detail");
    const size_t figures = gameData.topicDataList.size();

    // Drops the fixture's handler, which is why it has to be installed again further down.
    server.ResetScript("boardStatistic");
    server.SetStatus("boardStatistic", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    // Limits the log check below to what this tap wrote.
    Log::ClearHistory();
    Click(Market("Section1/Board"));
    Frame();
    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("OnBoardSwitch")) << "the failure is logged";
    // Board number, label, totals and sections change together and only after a good reply.
    // Advancing the number before the fetch would break this check and make the next tap skip a
    // board.
    EXPECT_EQ(form->MarketTab().Board(), 4);
    EXPECT_EQ(BoardLabel(), "上市板") << "no new name over the old figures";
    EXPECT_EQ(Totals(), totals);
    EXPECT_EQ(Sections(), sections) << "the very same sections";
    EXPECT_EQ(Part(Boxes(sections[0])[0], "Detail"), firstDetail);
    EXPECT_EQ(gameData.topicDataList.size(), figures);
    EXPECT_TRUE(Toasts().isEmpty()) << "the player sees no message";

    // Once the server answers again, the switch goes on from where it was.
    server.ResetScript("boardStatistic");
    server.SetHandler<Num, BoardStaticsInfo>("boardStatistic", [this](const Num& request, BoardStaticsInfo* reply) {
        std::lock_guard lock(m_Mutex);
        *reply = m_Boards[request.value()];
        return grpc::Status::OK;
    });
    Click(Market("Section1/Board"));
    Frame();
    EXPECT_EQ(BoardLabel(), "预备板");
    // The failed tap did not use up a step: the next one goes from 4 to 3, not to 1.
    EXPECT_EQ(form->MarketTab().Board(), 3);
}

} // namespace

namespace {

namespace ext = zishi::ext::v1;

ext::Mover Mover(int id, const char* name, int64_t price, int32_t changePercent, int64_t turnover)
{
    ext::Mover m;
    m.set_stock_id(id);
    m.set_name(name);
    m.set_price(price);
    m.set_change_percent(changePercent);
    m.set_market_value(price * 1000);
    m.set_turnover(turnover);
    m.set_status(4);
    return m;
}

TEST_F(MarketTabTest, TheListedBoardShowsItsMoversOnAServerThatKeepsThem)
{
    ext::Overview overview;
    for (int i = 0; i < 10; ++i)
        *overview.add_gainers() = Mover(100 + i, "涨", 2000, 1000 - i * 100, 0);
    *overview.add_losers() = Mover(201, "跌", 900, -1000, 0);
    *overview.add_turnover() = Mover(301, "热", 1500, 250, 123456789);
    overview.set_rising(30);
    overview.set_flat(5);
    overview.set_falling(12);
    server.SetReply("overview", overview);
    gameData.marketExtension = true;
    ASSERT_NE(OpenMarket(), nullptr);

    EXPECT_TRUE(Content("Movers")->isVisible());
    EXPECT_EQ(TextOf(Content("Movers/Counts/Rising")), "上涨 30");
    EXPECT_EQ(TextOf(Content("Movers/Counts/Flat")), "平盘 5");
    EXPECT_EQ(TextOf(Content("Movers/Counts/Falling")), "下跌 12");
    EXPECT_EQ(Content("Movers")->property("rising").toInt(), 30) << "the bar's shares";
    EXPECT_EQ(Content("Movers")->property("falling").toInt(), 12);

    // Each kind opens its list, asked for as it opens.
    struct Case
    {
        const char* button;
        QString title;
        int rows;
        QString name, description;
        int trend;
    };
    const Case cases[] = {
        {"Gainers", "涨幅榜", 10, "涨", "已上市 +10% 2000", 1},
        {"Losers", "跌幅榜", 1, "跌", "已上市 -10% 900", -1},
        {"Turnover", "成交额", 1, "热", "+2.5%  成交额12.346万", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        server.ClearRequests();
        Click(Content(QStringLiteral("Movers/Kinds/") + c.button));
        ASSERT_TRUE(WaitFor([&] { return Shown<CommonListForm>() != nullptr; }));
        CommonListForm* list = Shown<CommonListForm>();
        EXPECT_EQ(server.CallCount("overview"), 1u);
        EXPECT_EQ(TextOf(FormNode("CommonListForm", "Window/Title")), c.title);
        ASSERT_EQ(list->RowData().Count(), c.rows);
        const ListItemData& first = *list->RowData().Row(0);
        EXPECT_EQ(first.Main, c.name);
        EXPECT_EQ(first.Description, c.description);
        EXPECT_EQ(first.Trend, c.trend);
        EXPECT_EQ(first.StockId, c.name == "涨" ? 100 : c.name == "跌" ? 201 : 301) << "the row follows its word";
        list->Close(true);
        Frame();
    }

    // Another board has no movers; the listed board's come back with it, asked for afresh.
    server.ClearRequests();
    Click(Market("Section1/Board"));
    Frame();
    EXPECT_FALSE(Content("Movers")->isVisible());
    EXPECT_EQ(server.CallCount("overview"), 0u);
    Click(Market("Section1/Board"));
    Click(Market("Section1/Board"));
    Frame();
    EXPECT_TRUE(Content("Movers")->isVisible());
    EXPECT_EQ(server.CallCount("overview"), 1u);
}

TEST_F(MarketTabTest, WithoutTheMarketExtensionThereAreNoMoversAndNoCallForThem)
{
    ASSERT_NE(OpenMarket(), nullptr);
    EXPECT_FALSE(Content("Movers")->isVisible());
    EXPECT_EQ(server.CallCount("overview"), 0u);
}

} // namespace
