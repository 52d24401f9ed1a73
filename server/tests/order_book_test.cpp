/*
 * Drives a fresh OrderBook in each test through Submit, Remove, Levels and TakeAll and checks how
 * orders match, rest and leave. Submit matches the incoming order against the other side first,
 * reports each match as a Fill in the caller's vector, returns the amount it could not match and
 * leaves that amount resting. The tests then read the book back through Levels, which lists the
 * best price first, and OrderCount.
 */
#include <gtest/gtest.h>

#include "game/OrderBook.h"

using Side = OrderBook::Side;

TEST(OrderBook, BestPriceFirstThenOldestAtTheRestingPrice)
{
    OrderBook book;
    std::vector<OrderBook::Fill> fills;
    book.Submit(1, 10, Side::Sell, 105, 5, fills);
    book.Submit(2, 11, Side::Sell, 100, 5, fills);
    book.Submit(3, 12, Side::Sell, 100, 5, fills);
    ASSERT_TRUE(fills.empty());

    // A buy at 106 sweeps 100 (oldest first) before 105, each at the seller's price.
    int64_t left = book.Submit(4, 13, Side::Buy, 106, 12, fills);
    // 5 at 100, another 5 at 100 and 2 at 105 make up the 12, so nothing is left over and order 1
    // keeps 3 of its 5.
    EXPECT_EQ(left, 0);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].restingId, 2);
    EXPECT_EQ(fills[0].price, 100);
    EXPECT_EQ(fills[0].amount, 5);
    EXPECT_TRUE(fills[0].restingDone);
    EXPECT_EQ(fills[1].restingId, 3);
    EXPECT_EQ(fills[2].restingId, 1);
    EXPECT_EQ(fills[2].price, 105);
    EXPECT_EQ(fills[2].amount, 2);
    EXPECT_FALSE(fills[2].restingDone);

    auto asks = book.Levels(Side::Sell, 10);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].price, 105);
    EXPECT_EQ(asks[0].amount, 3);
    EXPECT_EQ(book.OrderCount(), 1u);
}

TEST(OrderBook, NoCrossRestsAndPartialFillRestsTheRemainder)
{
    OrderBook book;
    std::vector<OrderBook::Fill> fills;
    book.Submit(1, 1, Side::Buy, 99, 10, fills);
    book.Submit(2, 2, Side::Sell, 100, 4, fills);
    EXPECT_TRUE(fills.empty());

    // A sell at 99 meets the bid at 99 and rests the rest at 99 on the ask side.
    int64_t left = book.Submit(3, 3, Side::Sell, 99, 15, fills);
    EXPECT_EQ(left, 5);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].price, 99);
    EXPECT_EQ(fills[0].amount, 10);

    auto asks = book.Levels(Side::Sell, 10);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].price, 99);
    EXPECT_EQ(asks[0].amount, 5);
    EXPECT_EQ(asks[1].price, 100);
    EXPECT_TRUE(book.Levels(Side::Buy, 10).empty());
}

TEST(OrderBook, RemoveAndTakeAllEmptyTheBook)
{
    OrderBook book;
    std::vector<OrderBook::Fill> fills;
    // Odd ids bid at 91, 93 and 95 and even ids ask at 112, 114 and 116, so nothing crosses and
    // all six rest. Removing order 3 later takes out the bid at 93.
    for (int i = 1; i <= 6; ++i)
        book.Submit(i, i, i % 2 ? Side::Buy : Side::Sell, i % 2 ? 90 + i : 110 + i, 1, fills);
    EXPECT_TRUE(book.Remove(3));
    EXPECT_FALSE(book.Remove(3));
    EXPECT_EQ(book.OrderCount(), 5u);
    auto bids = book.Levels(Side::Buy, 10);
    ASSERT_EQ(bids.size(), 2u);
    EXPECT_EQ(bids[0].price, 95); // best bid first
    auto all = book.TakeAll();
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(book.OrderCount(), 0u);
    EXPECT_TRUE(book.Levels(Side::Sell, 10).empty());
}

TEST(OrderBook, ManyFillsAtOneLevelKeepTimeOrder)
{
    OrderBook book;
    std::vector<OrderBook::Fill> fills;
    for (int i = 1; i <= 1000; ++i)
        book.Submit(i, i, Side::Sell, 100, 1, fills);
    // Carries on across the ten buys: the first must take ids 1 to 100, the second 101 to 200. The
    // empty book at the end proves the fills were really there to compare.
    int64_t expected = 1;
    for (int i = 0; i < 10; ++i) {
        fills.clear();
        book.Submit(2000 + i, 0, Side::Buy, 100, 100, fills);
        for (const auto& f : fills)
            ASSERT_EQ(f.restingId, expected++);
    }
    EXPECT_EQ(book.OrderCount(), 0u);
}
