#pragma once

#include <vector>

// A short history kept oldest first and trimmed from the front (recent orders, bonuses, chart
// points, candles; a few hundred entries at most). Unlike std::deque it allocates nothing until its
// first entry: with a hundred thousand players, most of whom never trade, empty deques cost
// hundreds of megabytes and most of the start-up time.
template <typename T> class ShortHistory : public std::vector<T>
{
  public:
    void pop_front() { this->erase(this->begin()); }
};
