/*
 * Seeds a demo world on a test clock and checks that it is full enough to show and that its books
 * balance. The first test inspects boards, charts, order books and ranking, then reopens the game
 * and seeds again to see that nothing is added. The second lets a few bots act on the seeded world
 * while the clock moves. Both go through Seeded, whose callback lets the seeding move the clock of
 * the GameWorld.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "demo/DemoBots.h"
#include "demo/DemoWorld.h"
#include "support/GameWorld.h"

namespace {
ServerConfig DemoConfig()
{
    ServerConfig cfg = GameWorld::Defaults();
    cfg.dayLength = std::chrono::minutes(10);
    cfg.reviewDelay = std::chrono::seconds(20);
    cfg.preparingPeriod = std::chrono::minutes(3);
    return cfg;
}

// The seeding sets `w.now` through the callback as it goes, which is how a history can be made in
// one call. The tick must follow, because boards and ranking are snapshots that would otherwise
// still show the state before the seeding.
std::vector<int32_t> Seeded(GameWorld& w)
{
    auto bots = DemoWorld::BotAccounts(*w.game, DemoWorld::Accounts);
    DemoWorld::Seed(*w.game, bots, 6, [&w](int64_t t) { w.now = t; });
    w.game->Tick(); // as the server's ticker does next, which refreshes the boards
    return bots;
}
} // namespace

TEST(DemoWorld, EveryBoardAndSectionHasSomethingToShow)
{
    GameWorld w(DemoConfig());
    const int64_t started = w.now;
    const auto t0 = std::chrono::steady_clock::now();
    auto bots = Seeded(w);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(w.now, started) << "the clock is back where it was";
    EXPECT_EQ(w.game->Audit(), "");
    std::printf("seeded in %.2f s\n", seconds);

    std::map<int32_t, int32_t> sectionOf;
    // The section is the topic number without its last two digits: topic 102 belongs to section 1.
    for (int32_t topic : w.game->TopicIds(true))
        sectionOf[topic] = topic / 100;
    for (int32_t board : {1, 3, 4}) {
        auto stats = w.game->BoardStatistic(board);
        EXPECT_GE(stats.count, board == 4 ? 30 : 8) << "board " << board;
        std::map<int32_t, int> topicsWithFigures;
        for (const auto& t : stats.topics)
            if ((board == 4 ? t.marketValue : board == 1 ? t.collecting : t.preparing) > 0)
                ++topicsWithFigures[sectionOf[t.topicId]];
        for (int32_t section = 1; section <= 5; ++section)
            EXPECT_GE(topicsWithFigures[section], 2) << "board " << board << ", section " << section;
    }

    // The listed words have a history to chart, an additional issue runs, books have depth.
    int issuing = 0, moved = 0;
    for (const auto& brief : w.game->GetTopicStock(4, -1, {}).items) {
        auto d = w.Detail(bots[0], brief.id);
        // The comparison adds 1 for a word in status 5, listed with an additional issue open, and
        // 0 otherwise; `moved` counts the same way.
        issuing += d.status == 5;
        ASSERT_GE(d.prices.size(), 20u) << brief.name;
        auto [low, high] =
            std::minmax_element(d.prices.begin(), d.prices.end(), [](auto& a, auto& b) { return a.price < b.price; });
        EXPECT_LT(low->price, high->price) << brief.name << " has a flat chart";
        moved += d.price != 100;
        EXPECT_GE(d.bids.size() + d.asks.size(), 4u) << brief.name;
        EXPECT_FALSE(d.title.empty());
        EXPECT_FALSE(d.description.empty());
    }
    EXPECT_GE(issuing, 1);
    EXPECT_GE(moved, 25) << "prices went their own ways";
    EXPECT_EQ(w.game->GetRanking({}).items.size(), 99u);

    // A second start finds the world and leaves it alone.
    size_t count = w.game->Stocks().size();
    w.Open();
    EXPECT_EQ(w.game->Audit(), "");
    Seeded(w);
    EXPECT_EQ(w.game->Stocks().size(), count);
}

TEST(DemoWorld, TheBotsPlayByTheRules)
{
    GameWorld w(DemoConfig());
    auto bots = Seeded(w);
    size_t words = w.game->Stocks().size();
    bots.resize(6);
    DemoBots players(*w.game, bots, std::chrono::seconds(1), 5);
    // The clock moves one second in every five steps, so 1500 steps cover 300 seconds, half of the
    // ten-minute game day.
    for (int i = 0; i < 1500; ++i) {
        players.Step();
        if (i % 5 == 0)
            w.Advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(w.game->Audit(), "");
    for (const auto& v : w.game->Stocks())
        EXPECT_TRUE(v.status != 4 || v.price > 10) << "prices do not sink to the floor: word " << v.id;
    EXPECT_GT(w.game->Stocks().size(), words) << "bots create words too";
    size_t bonuses = 0;
    // All seeded accounts are asked, not just the six that played, because a word they traded may
    // have been created by any of the others.
    for (int32_t bot : DemoWorld::BotAccounts(*w.game, DemoWorld::Accounts)) {
        bonuses += w.game->MyBonus(bot, {}).items.size();
    }
    EXPECT_GT(bonuses, 0u) << "the creators of words earn from their trades";
}
