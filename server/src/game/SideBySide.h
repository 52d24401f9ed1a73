#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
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
} // namespace SideBySide
