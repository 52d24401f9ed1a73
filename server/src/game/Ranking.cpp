#include "game/Ranking.h"

#include <algorithm>

Ranking::Ranking() : m_top(std::make_shared<Top>()) {}

void Ranking::Update(const std::vector<Assets>& accounts)
{
    std::unique_lock lock(m_mutex);
    // The first refresh ranks everybody at once: one sort instead of an insert each.
    const bool first = m_order.Size() == 0;
    std::vector<int32_t> joined;
    for (const Assets& a : accounts) {
        if (a.id < 0)
            continue;
        auto i = static_cast<size_t>(a.id);
        if (i >= m_assets.size()) {
            m_assets.resize(std::max(i + 1, m_assets.size() * 2));
            m_ranked.resize(m_assets.size());
        }
        if (!m_ranked[i]) {
            m_ranked[i] = 1;
            m_assets[i] = a.assets;
            if (first)
                joined.push_back(a.id);
            else
                m_order.Insert(RankIndex::Entry{a.assets, a.id});
        } else if (m_assets[i] != a.assets) {
            if (!first)
                m_order.Move(RankIndex::Entry{m_assets[i], a.id}, RankIndex::Entry{a.assets, a.id});
            m_assets[i] = a.assets;
        }
    }
    if (!first)
        return;
    std::vector<RankIndex::Entry> entries;
    entries.reserve(joined.size());
    for (int32_t id : joined)
        entries.push_back(RankIndex::Entry{m_assets[static_cast<size_t>(id)], id});
    m_order.Assign(std::move(entries));
}

std::pair<std::vector<Ranking::Assets>, size_t> Ranking::Page(size_t from, size_t count) const
{
    std::shared_lock lock(m_mutex);
    std::vector<Assets> out;
    for (const RankIndex::Entry& e : m_order.Range(from, count))
        out.push_back(Assets{e.id, e.score});
    return {std::move(out), m_order.Size()};
}

int32_t Ranking::PlaceOf(int32_t id) const
{
    std::shared_lock lock(m_mutex);
    if (id < 0 || static_cast<size_t>(id) >= m_ranked.size() || !m_ranked[static_cast<size_t>(id)])
        return 0;
    return static_cast<int32_t>(m_order.RankOf(RankIndex::Entry{m_assets[static_cast<size_t>(id)], id}) + 1);
}

std::shared_ptr<const Ranking::Top> Ranking::Current() const
{
    std::lock_guard lock(m_topMutex);
    return m_top;
}

void Ranking::Publish(Top top)
{
    auto next = std::make_shared<const Top>(std::move(top));
    std::shared_ptr<const Top> old;
    {
        std::lock_guard lock(m_topMutex);
        old = std::move(m_top);
        m_top = std::move(next);
    }
    // The old snapshot is freed here, outside the lock, unless a reader still pages through it.
}
