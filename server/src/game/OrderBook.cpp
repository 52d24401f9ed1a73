/*
 * Matches incoming orders against resting ones by price, then by arrival, and rests whatever is
 * left. Each side maps a price to a queue, and matching needs begin() to be the best price of that
 * side. m_index records side and price for each resting id, so Remove can go straight to the right
 * level. Three things must stay in step: the index, each queue's total of remaining amounts, and
 * the absence of empty levels.
 */
#include "game/OrderBook.h"

#include <algorithm>

// Advances head instead of erasing, so taking the front is cheap; entries before head are spent
// and must be ignored.
void OrderBook::Queue::PopFront()
{
    ++head;
    // Compact now and then so a busy level does not grow without bound.
    if (head > 32 && head * 2 > entries.size()) {
        // With 40 entries this first runs when head reaches 33: the 33 spent ones go and 7 stay.
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
    }
}

// Fills trade at the resting price, not the incoming limit. With asks of 5 at 100 and 5 at 102, a
// buy of 8 up to 102 fills 5 at 100 and 3 at 102, and returns 0.
template <typename Book, typename Crosses>
int64_t OrderBook::Match(Book& book, Crosses crosses, int64_t price, int64_t amount, std::vector<Fill>& fills)
{
    while (amount > 0 && !book.empty()) {
        auto level = book.begin();
        if (!crosses(level->first, price))
            break;
        Queue& q = level->second;
        while (amount > 0 && !q.Empty()) {
            Entry& e = q.Front();
            int64_t n = std::min(amount, e.remaining);
            e.remaining -= n;
            q.total -= n;
            amount -= n;
            Fill f;
            f.restingId = e.id;
            f.restingOwner = e.owner;
            f.price = level->first;
            f.amount = n;
            f.restingDone = e.remaining == 0;
            fills.push_back(f);
            if (e.remaining == 0) {
                // The id must be read before PopFront, which may compact the queue and invalidate
                // e.
                m_index.erase(e.id);
                q.PopFront();
            }
        }
        if (q.Empty())
            book.erase(level);
    }
    return amount;
}

// Returns the amount now resting in the book, 0 if filled completely. Fills are appended, so
// earlier contents of the vector remain.
int64_t OrderBook::Submit(int64_t id, int32_t owner, Side side, int64_t price, int64_t amount, std::vector<Fill>& fills)
{
    int64_t left;
    if (side == Side::Buy)
        left = Match(
            m_asks, [](int64_t ask, int64_t limit) { return ask <= limit; }, price, amount, fills);
    else
        left = Match(
            m_bids, [](int64_t bid, int64_t limit) { return bid >= limit; }, price, amount, fills);
    if (left > 0)
        Rest(id, owner, side, price, left);
    return left;
}

void OrderBook::Rest(int64_t id, int32_t owner, Side side, int64_t price, int64_t amount)
{
    Queue& q = side == Side::Buy ? m_bids[price] : m_asks[price];
    q.entries.push_back(Entry{id, owner, side, price, amount});
    q.total += amount;
    m_index[id] = {side, price};
}

// Returns false for an id that is not resting, such as one already filled.
bool OrderBook::Remove(int64_t id)
{
    auto it = m_index.find(id);
    if (it == m_index.end())
        return false;
    // Copies side and price, so they survive erasing the index entry.
    auto [side, price] = it->second;
    m_index.erase(it);
    auto drop = [id](auto& book, int64_t p) {
        auto level = book.find(p);
        if (level == book.end())
            return;
        Queue& q = level->second;
        // Starts at head to skip spent entries. Erasing in the middle keeps the arrival order of
        // the others.
        for (size_t i = q.head; i < q.entries.size(); ++i) {
            if (q.entries[i].id == id) {
                q.total -= q.entries[i].remaining;
                q.entries.erase(q.entries.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        if (q.Empty())
            book.erase(level);
    };
    if (side == Side::Buy)
        drop(m_bids, price);
    else
        drop(m_asks, price);
    return true;
}

// Empties the book and returns the live entries with their remaining amounts, bids before asks, in
// price level and queue order.
std::vector<OrderBook::Entry> OrderBook::TakeAll()
{
    std::vector<Entry> all;
    all.reserve(m_index.size());
    auto collect = [&all](auto& book) {
        for (auto& [price, q] : book)
            for (size_t i = q.head; i < q.entries.size(); ++i)
                all.push_back(q.entries[i]);
        book.clear();
    };
    collect(m_bids);
    collect(m_asks);
    m_index.clear();
    return all;
}

// Uses the running total of each level, so the cost depends on the levels returned, not on the
// orders in them.
std::vector<OrderBook::Level> OrderBook::Levels(Side side, size_t maxLevels) const
{
    std::vector<Level> out;
    auto take = [&](const auto& book) {
        for (const auto& [price, q] : book) {
            if (out.size() >= maxLevels)
                break;
            out.push_back(Level{price, q.total});
        }
    };
    if (side == Side::Buy)
        take(m_bids);
    else
        take(m_asks);
    return out;
}
