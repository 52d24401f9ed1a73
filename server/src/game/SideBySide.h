#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

// The few jobs large enough to share out among the cores: a start's indexes, and a refresh that
// reaches most players. `parts` pieces of work, each on a thread of its own, all done on return.
namespace SideBySide {
inline size_t Cores()
{
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

inline void Run(size_t parts, const std::function<void(size_t part)>& work)
{
    if (parts <= 1) {
        if (parts == 1)
            work(0);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(parts);
    for (size_t i = 0; i < parts; ++i)
        workers.emplace_back(work, i);
    for (std::thread& t : workers)
        t.join();
}
// Sorts items in as many pieces as there are cores side by side (each with sortPiece), then
// merges them pairwise, also side by side.
template <typename T, typename Less, typename SortPiece>
void Sort(std::vector<T>& items, Less less, SortPiece sortPiece)
{
    const size_t parts = std::min(Cores(), items.size() / 65536);
    if (parts <= 1) {
        sortPiece(items);
        return;
    }
    std::vector<std::vector<T>> pieces(parts);
    for (size_t i = 0; i < parts; ++i)
        pieces[i].assign(items.begin() + static_cast<std::ptrdiff_t>(items.size() * i / parts),
                         items.begin() + static_cast<std::ptrdiff_t>(items.size() * (i + 1) / parts));
    Run(parts, [&](size_t i) { sortPiece(pieces[i]); });
    while (pieces.size() > 1) {
        std::vector<std::vector<T>> merged((pieces.size() + 1) / 2);
        Run(merged.size(), [&](size_t i) {
            if (2 * i + 1 == pieces.size()) {
                merged[i] = std::move(pieces[2 * i]);
                return;
            }
            const auto& a = pieces[2 * i];
            const auto& b = pieces[2 * i + 1];
            merged[i].reserve(a.size() + b.size());
            std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged[i]), less);
            pieces[2 * i] = {};
            pieces[2 * i + 1] = {};
        });
        pieces = std::move(merged);
    }
    items = std::move(pieces[0]);
}
} // namespace SideBySide
