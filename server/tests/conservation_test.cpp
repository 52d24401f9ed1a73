/*
 * Stress-tests the game's bookkeeping. Sixteen threads act for forty shared players while another
 * thread moves the game clock; once all have stopped, the game audits itself, and the totals are
 * compared before and after a reopen. Each seed is a separate run with its own world.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "support/GameWorld.h"

// Many players at once: orders, claims, gifts and rewards with random (often refused) arguments,
// while the days roll over. Money and shares must add up exactly after every run and after a restart.
class Conservation : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(Conservation, MoneyAndSharesAddUpUnderConcurrentPlay)
{
    GameWorld w;
    std::vector<int32_t> players;
    for (int i = 0; i < 40; ++i)
        players.push_back(w.Player(i));
    // The first ten players are passed in for the first word and the next ten for the second,
    // while the words' creators come from outside both groups. All forty can act on every word
    // later.
    std::vector<int32_t> a(players.begin(), players.begin() + 10), b(players.begin() + 10, players.begin() + 20);
    int32_t wordA = w.ListedWord(players[30], "甲", a);
    int32_t wordB = w.ListedWord(players[31], "乙", b);
    int32_t raising = w.NewWord(players[32], "丙");
    std::vector<int32_t> words = {wordA, wordB, raising};

    std::atomic<bool> stop{false};
    std::thread clock([&] {
        // At most 12 steps of 5 hours, so up to 60 hours of game time pass while the players act.
        for (int i = 0; i < 12 && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            w.Advance(std::chrono::hours(5));
        }
    });
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            // Each thread has its own generator, since sharing one would be a data race. With
            // fewer than 100 threads the seeds never overlap: parameter 2 and thread 5 give 205.
            // Thread timing still varies between runs.
            std::mt19937 rng(GetParam() * 100 + t);
            auto pick = [&](auto& v) { return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)]; };
            for (int i = 0; i < 250; ++i) {
                int32_t me = pick(players);
                int32_t word = pick(words);
                int roll = std::uniform_int_distribution<int>(0, 99)(rng);
                // Out of 100 rolls, 70 place orders, 12 claim, 13 give money and 5 ask for a
                // reward.
                if (roll < 70) {
                    auto d = w.Detail(me, word);
                    // Reaches two beyond each limit, and the amount can be -1 or 0, so refusals
                    // are exercised too.
                    int64_t price = std::uniform_int_distribution<int64_t>(d.downLimit - 2, d.upLimit + 2)(rng);
                    int64_t amount = std::uniform_int_distribution<int64_t>(-1, 3000)(rng);
                    // Type 1 about one time in three, otherwise type 0. The second order is always
                    // type 1 at the same price and amount.
                    w.Order(me, word, std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? 1 : 0, price, amount);
                    w.Order(me, word, 1, price, amount);
                    if (roll % 4 == 0) {
                        // Cancel one of the player's orders, open or not (most are filled or refused).
                        auto mine = w.game->ListOrder(me, {});
                        // pick needs a non-empty list: with size 0, size() - 1 would wrap around
                        // to a huge index.
                        if (!mine.items.empty())
                            w.game->CancelOrder(me, pick(mine.items).id);
                    }
                } else if (roll < 82)
                    w.Claim(me, word, std::uniform_int_distribution<int64_t>(-10, 6000)(rng));
                else if (roll < 95)
                    w.game->GiveMoney(me, pick(players), std::uniform_int_distribution<int64_t>(0, 1'200'000)(rng));
                else
                    w.game->VerifyReward(me);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Set only after the players are done, so the clock keeps moving as they play. Joining it
    // before the audit means nothing changes the totals while they are read.
    stop = true;
    clock.join();

    EXPECT_EQ(w.game->Audit(), "");
    auto before = w.game->MoneyTotals();
    // Guards against a run in which nearly everything was refused, where the sums would add up
    // trivially.
    EXPECT_GT(before.removed, 10'000'000) << "fees, gifts and subscriptions were exercised";
    EXPECT_FALSE(w.game->MyBonus(players[30], {}).items.empty()) << "trades happened";
    for (int32_t p : players)
        EXPECT_GE(w.game->Balance(p), 0);

    // Reopens the world, so the figures below come from what was stored and must equal those taken
    // before.
    w.Open();
    EXPECT_EQ(w.game->Audit(), "");
    auto after = w.game->MoneyTotals();
    EXPECT_EQ(after.balances, before.balances);
    EXPECT_EQ(after.lockedInOrders, before.lockedInOrders);
    EXPECT_EQ(after.pendingClaims, before.pendingClaims);
    EXPECT_EQ(after.granted, before.granted);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Conservation, ::testing::Values(1u, 2u, 3u));
