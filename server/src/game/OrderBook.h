#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

// One word's limit-order book: price-time priority, partial fills, trades at the resting order's
// price. It knows nothing about money; the caller settles each fill.
class OrderBook
{
  public:
    enum class Side { Sell = 0, Buy = 1 };

    struct Entry
    {
        int64_t id = 0;
        int32_t owner = 0;
        Side side = Side::Buy;
        int64_t price = 0;
        int64_t remaining = 0;
    };

    struct Fill
    {
        int64_t restingId = 0;
        int32_t restingOwner = 0;
        int64_t price = 0;
        int64_t amount = 0;
        bool restingDone = false; // the resting order has nothing left
    };

    struct Level
    {
        int64_t price = 0;
        int64_t amount = 0;
    };

    // Matches against the opposite side, appends the fills, rests what is left; returns what is left.
    int64_t Submit(int64_t id, int32_t owner, Side side, int64_t price, int64_t amount, std::vector<Fill>& fills);
    // Puts an order back without matching (rebuilding the book at start).
    void Rest(int64_t id, int32_t owner, Side side, int64_t price, int64_t amount);
    bool Remove(int64_t id);
    // Empties the book and hands back every resting order, oldest first per price level.
    std::vector<Entry> TakeAll();

    std::vector<Level> Levels(Side side, size_t maxLevels) const;
    size_t OrderCount() const { return m_index.size(); }

  private:
    struct Queue
    {
        std::vector<Entry> entries;
        size_t head = 0;
        int64_t total = 0;
        bool Empty() const { return head >= entries.size(); }
        Entry& Front() { return entries[head]; }
        void PopFront();
    };

    template <typename Book, typename Crosses>
    int64_t Match(Book& book, Crosses crosses, int64_t price, int64_t amount, std::vector<Fill>& fills);

    std::map<int64_t, Queue, std::greater<int64_t>> m_bids;
    std::map<int64_t, Queue> m_asks;
    std::unordered_map<int64_t, std::pair<Side, int64_t>> m_index; // id -> side, price
};
