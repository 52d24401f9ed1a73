#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

// The few jobs large enough to share out among the cores: a start's indexes, and a refresh that
// reaches most players. `parts` pieces of work, each on a thread of its own, all done on return.
namespace SideBySide {
// How the work is cut. A job of fewer items than SmallestJob is done in one piece: a thread costs
// more than it saves. A larger one is cut into PiecesWanted pieces (0: one a core, at most 8).
// Tests set both low, so that a world of a few dozen players is cut as one of a million is.
inline std::atomic<size_t> SmallestJob{65536};
inline std::atomic<size_t> PiecesWanted{0};

inline size_t Cores()
{
    if (size_t wanted = PiecesWanted.load())
        return wanted;
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}
// How many pieces a job of `items` is cut into; `scale` times the smallest for jobs whose items are
// cheap.
inline size_t Pieces(size_t items, size_t scale = 1)
{
    return items < SmallestJob.load() * scale ? 1 : Cores();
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
// Sorted pieces made one sorted sequence in one pass, shared out among the cores: splitters
// sampled from the pieces cut every piece into the same stretches of the order, and each core
// merges one stretch of every piece into that stretch's own place in the result. The pieces are
// emptied.
template <typename T, typename Less> std::vector<T> Merge(std::vector<std::vector<T>>& pieces, Less less)
{
    size_t total = 0;
    for (const auto& p : pieces)
        total += p.size();
    std::vector<T> out;
    if (pieces.size() == 1)
        out = std::move(pieces[0]);
    if (pieces.size() <= 1) {
        pieces.clear();
        return out;
    }
    const size_t parts = std::clamp<size_t>(total / SmallestJob.load(), 1, Cores());
    std::vector<T> splitters;
    for (const auto& p : pieces)
        for (size_t k = 1; k < 4 * parts && !p.empty(); ++k)
            splitters.push_back(p[p.size() * k / (4 * parts)]);
    std::sort(splitters.begin(), splitters.end(), less);
    // cuts[k * n + j]: where stretch k begins in piece j.
    const size_t n = pieces.size();
    std::vector<size_t> cuts((parts + 1) * n, 0), starts(parts + 1, 0);
    for (size_t j = 0; j < n; ++j) {
        for (size_t k = 1; k < parts; ++k) {
            const T& at = splitters[splitters.size() * k / parts];
            cuts[k * n + j] =
                static_cast<size_t>(std::lower_bound(pieces[j].begin(), pieces[j].end(), at, less) - pieces[j].begin());
        }
        cuts[parts * n + j] = pieces[j].size();
    }
    for (size_t k = 1; k <= parts; ++k)
        for (size_t j = 0; j < n; ++j)
            starts[k] += cuts[k * n + j];
    out.resize(total);
    Run(parts, [&](size_t k) {
        std::vector<size_t> at(cuts.begin() + static_cast<std::ptrdiff_t>(k * n),
                               cuts.begin() + static_cast<std::ptrdiff_t>((k + 1) * n));
        const size_t* end = cuts.data() + (k + 1) * n;
        for (size_t o = starts[k]; o < starts[k + 1]; ++o) {
            size_t best = n;
            for (size_t j = 0; j < n; ++j)
                if (at[j] < end[j] && (best == n || less(pieces[j][at[j]], pieces[best][at[best]])))
                    best = j;
            out[o] = std::move(pieces[best][at[best]++]);
        }
    });
    pieces.clear();
    return out;
}

// Sorts items in as many pieces as there are cores side by side (each with sortPiece), then
// merges them.
template <typename T, typename Less, typename SortPiece>
void Sort(std::vector<T>& items, Less less, SortPiece sortPiece)
{
    const size_t parts = std::min(Cores(), items.size() / SmallestJob.load());
    if (parts <= 1) {
        sortPiece(items);
        return;
    }
    std::vector<std::vector<T>> pieces(parts);
    for (size_t i = 0; i < parts; ++i)
        pieces[i].assign(items.begin() + static_cast<std::ptrdiff_t>(items.size() * i / parts),
                         items.begin() + static_cast<std::ptrdiff_t>(items.size() * (i + 1) / parts));
    items = {};
    Run(parts, [&](size_t i) { sortPiece(pieces[i]); });
    items = Merge(pieces, less);
}
} // namespace SideBySide
