#include <gtest/gtest.h>

#include "ResultCode.h"
#include "market_ext.grpc.pb.h"
#include "rpc/MarketService.h"
#include "support/GameWorld.h"

// What the market tab and the rankings show beyond the game's protocol: rankings by growth over the
// game day, the game week and all time, from the kept orders (the best 99 with their places, the
// player asking wherever they are, new periods and restarts), and the listed board's overview.
namespace {

ServerConfig Rich()
{
    ServerConfig c = GameWorld::Defaults();
    c.startingBalance = 1'000'000'000;
    return c;
}

struct Players
{
    GameWorld w{Rich()};
    int32_t banker = w.Player(0);
    std::vector<int32_t> players;

    // Player i (from 1) receives a gift of 100 + i 文气, 70 % of it arriving: the later, the richer.
    explicit Players(int count)
    {
        for (int i = 1; i <= count; ++i) {
            players.push_back(w.Player(i));
            EXPECT_EQ(w.game->GiveMoney(banker, players.back(), (100 + i) * 1000), 0);
        }
        w.game->RefreshRanking();
    }
    Results::Rankings Of(int32_t me, int period) { return w.game->GetRankings(me, period).value(); }
    static int64_t Growth(const Results::RankedPlayer& p) { return p.assets - p.base; }
};

TEST(Rankings, TheBestNinetyNineByGrowthAndThePlayerAskingWhereverPlaced)
{
    Players p(120);
    const int32_t last = p.players.front(); // the smallest gift
    for (int period : {0, 1, 2}) {
        SCOPED_TRACE(period);
        const Results::Rankings r = p.Of(last, period);
        ASSERT_EQ(r.top.size(), 99u);
        EXPECT_EQ(r.total, 121);
        EXPECT_EQ(r.top[0].id, p.players.back());
        EXPECT_EQ(Players::Growth(r.top[0]), 700 * (100 + 120)) << "70 % of the gift";
        for (size_t i = 0; i < r.top.size(); ++i) {
            EXPECT_EQ(r.top[i].place, static_cast<int32_t>(i + 1));
            if (i > 0) {
                EXPECT_GE(Players::Growth(r.top[i - 1]), Players::Growth(r.top[i]));
            }
        }
        EXPECT_EQ(r.me.place, 120) << "outside the top, with its place";
        EXPECT_EQ(r.me.id, last);
        EXPECT_EQ(Players::Growth(r.me), 700 * 101);
        EXPECT_FALSE(r.me.name.empty());
        EXPECT_EQ(p.Of(p.banker, period).me.place, 121) << "the banker gave it all away";
    }
    EXPECT_EQ(p.Of(last, 0).top[0].base, p.w.Config().startingBalance) << "all time: from the starting balance";
    EXPECT_EQ(p.Of(last, 1).fromDay, p.w.game->Today());
    EXPECT_FALSE(p.w.game->GetRankings(last, 3)) << "no such period";

    zishi::ext::v1::Rankings reply;
    MarketService::FillRankings(p.Of(last, 1), &reply);
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.players_size(), 99);
    EXPECT_EQ(reply.me().growth(), 70'700);
    EXPECT_EQ(reply.players(0).growth_percent(), 1) << "154 文气 on 1,000,000: 0.0154 %";
}

TEST(Rankings, ADayStartsFromNothingTheWeekGoesOnAndARestartKeepsTheDayFromItsSnapshot)
{
    Players p(3);
    const int32_t a = p.players[0], b = p.players[1], c = p.players[2];
    ASSERT_EQ(p.Of(a, 1).top[0].id, c);

    // 2026-01-01 is a Thursday: the next day is in the same week.
    p.w.NextDay();
    p.w.game->RefreshRanking();
    const Results::Rankings day = p.Of(a, 1);
    for (const auto& r : day.top)
        EXPECT_EQ(Players::Growth(r), 0) << "a new day starts everyone at 0";
    EXPECT_EQ(day.top[0].id, p.banker) << "ties by id";
    EXPECT_EQ(day.fromDay, p.w.game->Today());
    EXPECT_EQ(p.Of(a, 2).top[0].id, c) << "the week goes on";
    EXPECT_EQ(Players::Growth(p.Of(a, 2).me), 70'700);

    // Today a receives the most; then a restart.
    ASSERT_EQ(p.w.game->GiveMoney(p.banker, a, 500'000), 0);
    p.w.game->RefreshRanking();
    EXPECT_EQ(p.Of(b, 1).top[0].id, a);
    EXPECT_EQ(Players::Growth(p.Of(b, 1).top[0]), 350'000);
    p.w.Open();
    const Results::Rankings after = p.Of(b, 1);
    EXPECT_EQ(after.top[0].id, a) << "today's growth counted from yesterday's day-end snapshot";
    EXPECT_EQ(Players::Growth(after.top[0]), 350'000);
    EXPECT_EQ(Players::Growth(after.me), 0);

    // Over a week's end (Monday): the week starts anew too.
    for (int i = 0; i < 3; ++i)
        p.w.NextDay();
    p.w.game->RefreshRanking();
    for (int period : {1, 2})
        for (const auto& r : p.Of(a, period).top)
            EXPECT_EQ(Players::Growth(r), 0) << period;
    EXPECT_EQ(p.Of(a, 2).fromDay, Game::WeekStart(p.w.game->Today()));
    EXPECT_EQ(Game::WeekStart(p.w.game->Today()), p.w.game->Today()) << "a Monday";
    EXPECT_EQ(p.Of(a, 0).top[0].id, a) << "all time goes on";
}

TEST(Overview, TheListedBoardsGainersLosersTurnoverAndCountsFromTheBoards)
{
    ServerConfig c = Rich();
    c.collectTarget = c.firstIssueSize = c.claimLimitPerPlayer;
    GameWorld w(c);
    const int32_t holder = w.Player(0), buyer = w.Player(1);
    std::vector<int32_t> words;
    for (int i = 0; i < 13; ++i) {
        const int32_t word = w.game->SeedStock(w.Player(2 + i), "览" + std::to_string(i), 101, "", "");
        ASSERT_EQ(w.Claim(holder, word, c.claimLimitPerPlayer), 0);
        ASSERT_TRUE(w.game->EndPreparing(word));
        words.push_back(word);
    }
    // Word i trades once at 100 + i - 6 (a change of i - 6 %) for (i + 1) x 10 shares; the last one
    // does not trade.
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(w.Order(holder, words[i], 0, 100 + i - 6, (i + 1) * 10), 0);
        ASSERT_EQ(w.Order(buyer, words[i], 1, 100 + i - 6, (i + 1) * 10), 0);
    }
    w.game->RefreshBoards();
    const Boards::Overview o = w.game->MarketOverview();
    ASSERT_EQ(o.gainers.size(), Boards::Overview::Size);
    ASSERT_EQ(o.losers.size(), Boards::Overview::Size);
    ASSERT_EQ(o.turnover.size(), Boards::Overview::Size);
    EXPECT_EQ(o.gainers[0].brief.id, words[11]);
    EXPECT_EQ(o.gainers[0].brief.changePercent, 500);
    EXPECT_EQ(o.gainers[1].brief.id, words[10]);
    EXPECT_EQ(o.losers[0].brief.id, words[0]);
    EXPECT_EQ(o.losers[0].brief.changePercent, -600);
    EXPECT_EQ(o.turnover[0].brief.id, words[11]);
    EXPECT_EQ(o.turnover[0].turnover, 105 * 120);
    EXPECT_EQ(o.turnover[1].turnover, 104 * 110);
    EXPECT_EQ(o.rising, 5);
    EXPECT_EQ(o.falling, 6);
    EXPECT_EQ(o.flat, 2) << "one traded at the base, one not at all";

    zishi::ext::v1::Overview reply;
    MarketService::FillOverview(o, &reply);
    EXPECT_EQ(reply.gainers(0).name(), "览11");
    EXPECT_EQ(reply.gainers(0).status(), o.gainers[0].brief.status);
    EXPECT_NE(reply.gainers(0).status(), 0) << "a listed word's status, for its row";
    EXPECT_EQ(reply.turnover(0).turnover(), 12'600);
    EXPECT_EQ(reply.falling(), 6);

    // A new day: no change, no turnover; the closes are the new bases.
    w.NextDay();
    w.game->RefreshBoards();
    const Boards::Overview next = w.game->MarketOverview();
    EXPECT_EQ(next.flat, 13);
    EXPECT_EQ(next.rising + next.falling, 0);
    EXPECT_EQ(next.turnover[0].turnover, 0);
}

} // namespace
