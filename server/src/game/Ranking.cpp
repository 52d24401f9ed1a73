/*
 * Builds each ranking aside and swaps it in through a shared pointer. Publish sorts and fills the
 * id-to-place table before it takes the lock; Current copies the pointer under that lock, so a
 * reader keeps one consistent snapshot.
 */
#include "game/Ranking.h"

#include <algorithm>

Ranking::Ranking() : m_current(std::make_shared<Snapshot>()) {}

std::shared_ptr<const Ranking::Snapshot> Ranking::Current() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

void Ranking::Publish(std::vector<Entry> entries, uint64_t version)
{
    auto next = std::make_shared<Snapshot>();
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return x.assets != y.assets ? x.assets > y.assets : x.id < y.id; });
    int32_t maxId = 0;
    for (const Entry& e : entries)
        maxId = std::max(maxId, e.id);
    // Ids 3 and 1 ranked first and second give {0, 2, 0, 1}; an empty list gives {0}.
    next->places.assign(static_cast<size_t>(maxId) + 1, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id >= 0)
            next->places[static_cast<size_t>(entries[i].id)] = static_cast<int32_t>(i + 1);
    next->entries = std::move(entries);
    next->version = version;
    std::shared_ptr<const Snapshot> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::move(m_current);
        m_current = std::move(next);
    }
    // The old snapshot is freed here, outside the lock, unless a reader still pages through it.
}
