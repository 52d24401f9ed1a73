#include "support/ScreenFixture.h"

#include "lists/CommonListForm.h"
#include "lists/RankingForm.h"
#include "market/MainForm.h"

#include <map>
#include <mutex>

// The ranking by period against the fake server: the choice of period asks once and shows that
// period's places, the player's own place shows wherever it is, and a failed answer changes nothing.
namespace {

using namespace com::brindlecove::grpc::service;
namespace ext = zishi::ext::v1;

constexpr int Me = 42;

ext::RankedPlayer Player(int place, int id, const std::string& name, int64_t assets, int64_t growth)
{
    ext::RankedPlayer p;
    p.set_place(place);
    p.set_account_id(id);
    p.set_name(name);
    p.set_assets(assets);
    p.set_growth(growth);
    p.set_growth_percent(assets - growth > 0 ? int32_t(growth * 10000 / (assets - growth)) : 0);
    return p;
}

class RankingTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
        gameData.accountInfo = std::make_shared<AccountInfo>();
        gameData.accountInfo->set_id(Me);
        gameData.marketExtension = true;

        // The day: a full top 99 without the player, who is 250th of 300.
        ext::Rankings day;
        for (int place = 1; place <= 99; ++place)
            *day.add_players() =
                Player(place, 1000 + place, "甲" + std::to_string(place), 200000 - place * 100, 5000 - place * 100);
        *day.mutable_me() = Player(250, Me, "我", 90000, -10000);
        day.set_total(300);
        // The week: the player is second, among the rows.
        ext::Rankings week;
        *week.add_players() = Player(1, 7, "乙", 300000, 200000);
        *week.add_players() = Player(2, Me, "我", 150000, 50000);
        *week.add_players() = Player(3, 8, "丙", 100000, 0);
        *week.mutable_me() = week.players(1);
        week.set_total(3);
        // All time: nobody is ranked yet.
        ext::Rankings all;
        *all.mutable_me() = Player(0, Me, "我", 100000, 0);
        replies = {{RankingForm::Day, day}, {RankingForm::Week, week}, {RankingForm::AllTime, all}};

        Serve();
    }

    // Answers each period with its reply as it stands at the call.
    void Serve()
    {
        server.SetHandler<ext::RankingRequest, ext::Rankings>(
            "rankings", [this](const ext::RankingRequest& request, ext::Rankings* reply) {
                std::lock_guard lock(mutex);
                *reply = replies[request.period()];
                return grpc::Status::OK;
            });
    }

    RankingForm* OpenRanking()
    {
        RankingForm* form = Open<RankingForm>();
        Step(0.4f, 2);
        Frame();
        return form;
    }
    QQuickItem* Node(const QString& path) const { return FormNode("RankingForm", "Window/" + path); }
    QString Text(const QString& path) const { return TextOf(Node(path)); }
    std::vector<int> Periods() const
    {
        std::vector<int> periods;
        for (const auto& request : server.Requests<ext::RankingRequest>("rankings"))
            periods.push_back(request.period());
        return periods;
    }

    std::mutex mutex;
    std::map<int, ext::Rankings> replies;
};

TEST_F(RankingTest, EachPeriodIsOneCallWithItsPlacesAndThePlayersOwnPlaceWhereverItIs)
{
    RankingForm* form = OpenRanking();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Periods(), std::vector<int>{RankingForm::Day}) << "the day is asked for on opening";
    EXPECT_EQ(Node("Periods")->property("current").toInt(), RankingForm::Day);

    struct Case
    {
        const char* button;
        int period;
        int rows;
        int firstPlace;
        QString firstName;
        int mePlace;
        QString meLine;
        int meTrend;
        int ownRow; // the row marked the player's own, or -1
    };
    const Case cases[] = {
        {"Day", RankingForm::Day, 99, 1, "甲1", 250, "我的排名 第250名 · 共300人", -1, -1},
        {"Week", RankingForm::Week, 3, 1, "乙", 2, "我的排名 第2名 · 共3人", 1, 1},
        {"All", RankingForm::AllTime, 0, 0, "", 0, "我的排名 未上榜", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        server.ClearRequests();
        Click(Node(QStringLiteral("Periods/") + c.button));
        Frame();
        EXPECT_EQ(Periods(), std::vector<int>{c.period});
        EXPECT_EQ(form->Period(), c.period);
        EXPECT_EQ(Node("Periods")->property("current").toInt(), c.period) << "the chosen period is drawn chosen";
        const auto& rows = form->RowData().Rows();
        ASSERT_EQ(int(rows.size()), c.rows);
        EXPECT_EQ(Node("NoResultHint")->isVisible(), c.rows == 0);
        for (int i = 0; i < c.rows; ++i) {
            EXPECT_EQ(rows[size_t(i)].Place, i + 1);
            EXPECT_EQ(rows[size_t(i)].Own, i == c.ownRow) << i;
        }
        if (c.rows > 0) {
            EXPECT_EQ(rows[0].Main, c.firstName);
            QQuickItem* first = FormNode("RankingForm", "Window/Scroll View/Viewport/List/CommonListItem(Clone)");
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->property("place").toInt(), c.firstPlace) << "the row shows its place";
        }
        // Always under the rows, even when the player is far below the 99 shown.
        EXPECT_TRUE(Node("Me")->isVisible());
        EXPECT_EQ(Node("Me")->property("place").toInt(), c.mePlace);
        EXPECT_EQ(Text("Me/Bottom"), c.meLine);
        EXPECT_EQ(Node("Me")->property("trend").toInt(), c.meTrend);
    }

    // The day's last row and the player's loss, as the player reads them.
    Click(Node("Periods/Day"));
    Frame();
    const ListItemData& last = form->RowData().Rows().back();
    EXPECT_EQ(last.Place, 99);
    EXPECT_EQ(last.Right, "-4.9") << "the growth the places go by";
    EXPECT_EQ(last.Description, "资产190.1  -2.51%") << "against what the player had when the day began";
    EXPECT_EQ(last.Trend, -1);
    EXPECT_EQ(Text("Me/Right"), "-10");
}

TEST_F(RankingTest, AFailedAnswerLeavesThePeriodAndItsRowsAsTheyWere)
{
    RankingForm* form = OpenRanking();
    ASSERT_NE(form, nullptr);
    const QString me = Text("Me/Bottom");

    struct Case
    {
        const char* what;
        std::function<void()> fail;
        bool toast;
    };
    const Case cases[] = {
        {"a server that does not answer",
         [this] {
             server.ResetScript("rankings");
             server.SetStatus("rankings", grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
         },
         false},
        {"a refused period",
         [this] {
             {
                 std::lock_guard lock(mutex);
                 replies[RankingForm::Week].set_code(1);
             }
             server.ResetScript("rankings");
             Serve();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fail();
        Click(Node("Periods/Week"));
        Frame();
        EXPECT_EQ(form->Period(), RankingForm::Day);
        EXPECT_EQ(Node("Periods")->property("current").toInt(), RankingForm::Day);
        EXPECT_EQ(form->RowData().Count(), 99);
        EXPECT_EQ(Text("Me/Bottom"), me);
        EXPECT_EQ(!Toasts().isEmpty(), c.toast);
    }
}

TEST_F(RankingTest, HomesRankingOpensThePeriodsOnAServerWithTheMarketExtension)
{
    server.SetReply("positions", ext::Positions());
    server.SetReply("assetHistory", ext::AssetHistory());
    ASSERT_NE(Open<MainForm>(), nullptr);
    Step(0.4f, 2);
    Frame();
    Click(FormNode("MainForm", "Content/MainHomeTab/Section3/Ranking"));
    ASSERT_TRUE(WaitFor([&] { return Shown<RankingForm>() != nullptr; }));
    EXPECT_EQ(Shown<CommonListForm>(), nullptr);
    EXPECT_EQ(Periods(), std::vector<int>{RankingForm::Day});
    EXPECT_EQ(server.CallCount("getRanking"), 0u) << "the list by assets is for servers without periods";
}

} // namespace
