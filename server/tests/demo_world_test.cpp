#include <gtest/gtest.h>

#include "demo/DemoBots.h"
#include "demo/DemoWorld.h"
#include "support/GameWorld.h"

TEST(DemoWorld, SeedsEveryBoardAndTheBotsPlayByTheRules)
{
    ServerConfig cfg = GameWorld::Defaults();
    cfg.dayLength = std::chrono::minutes(10);
    cfg.reviewDelay = std::chrono::seconds(20);
    cfg.preparingPeriod = std::chrono::minutes(3);
    GameWorld w(cfg);
    auto bots = DemoWorld::BotAccounts(*w.game, 12);
    ASSERT_EQ(bots.size(), 12u);
    DemoWorld::Seed(*w.game, bots);
    for (int32_t board : {1, 3, 4}) {
        pb::BoardStaticsInfo stats;
        w.game->BoardStatistic(board, &stats);
        EXPECT_GT(stats.count(), 0) << "board " << board;
    }
    EXPECT_EQ(w.game->Audit(), "");
    size_t words = w.game->Stocks().size();

    // A second start finds the world and leaves it alone.
    DemoWorld::Seed(*w.game, DemoWorld::BotAccounts(*w.game, 12));
    EXPECT_EQ(w.game->Stocks().size(), words);

    DemoBots players(*w.game, bots, std::chrono::seconds(1), 5);
    for (int i = 0; i < 1500; ++i) {
        players.Step();
        if (i % 5 == 0)
            w.Advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(w.game->Audit(), "");
    auto d = w.Detail(bots[0], 1);
    EXPECT_GT(d.pricelist_size(), 5) << "the chart moves";
    EXPECT_GT(d.stock().price(), 10) << "prices do not sink to the floor";
    EXPECT_GT(w.game->Stocks().size(), words) << "bots create words too";
    pb::StockAttributePage bonus;
    w.game->MyBonus(bots[0], pb::Pager(), &bonus);
    EXPECT_GT(bonus.content_size(), 0) << "the creator of the first word earns from its trades";
}
