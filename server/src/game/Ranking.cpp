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
            for (auto& base : m_base)
                base.resize(m_assets.size());
        }
        if (!m_ranked[i]) {
            m_ranked[i] = 1;
            m_assets[i] = a.assets;
            for (int p = 0; p < Periods; ++p)
                m_base[p][i] = a.base[p] == NoBase ? a.assets : a.base[p];
            if (first) {
                joined.push_back(a.id);
                continue;
            }
            m_order.Insert(RankIndex::Entry{a.assets, a.id});
            for (int p = 0; p < Periods; ++p)
                m_growth[p].Insert(RankIndex::Entry{a.assets - m_base[p][i], a.id});
        } else if (m_assets[i] != a.assets) {
            if (!first) {
                m_order.Move(RankIndex::Entry{m_assets[i], a.id}, RankIndex::Entry{a.assets, a.id});
                for (int p = 0; p < Periods; ++p)
                    m_growth[p].Move(RankIndex::Entry{m_assets[i] - m_base[p][i], a.id},
                                     RankIndex::Entry{a.assets - m_base[p][i], a.id});
            }
            m_assets[i] = a.assets;
        }
    }
    if (!first)
        return;
    std::vector<RankIndex::Entry> entries;
    entries.reserve(joined.size());
    for (int32_t id : joined)
        entries.push_back(RankIndex::Entry{m_assets[static_cast<size_t>(id)], id});
    for (int p = 0; p < Periods; ++p) {
        std::vector<RankIndex::Entry> growth = entries;
        for (RankIndex::Entry& e : growth)
            e.score -= m_base[p][static_cast<size_t>(e.id)];
        m_growth[p].Assign(std::move(growth));
    }
    m_order.Assign(std::move(entries));
}

void Ranking::StartPeriod(Period p)
{
    std::unique_lock lock(m_mutex);
    std::vector<RankIndex::Entry> entries;
    entries.reserve(m_order.Size());
    for (size_t i = 0; i < m_ranked.size(); ++i)
        if (m_ranked[i]) {
            m_base[p][i] = m_assets[i];
            entries.push_back(RankIndex::Entry{0, static_cast<int32_t>(i)});
        }
    // Everyone at 0, in id order: already the index's order.
    m_growth[p].Assign(std::move(entries));
}

std::pair<std::vector<Ranking::Growth>, size_t> Ranking::GrowthPage(Period p, size_t from, size_t count) const
{
    std::shared_lock lock(m_mutex);
    std::vector<Growth> out;
    for (const RankIndex::Entry& e : m_growth[p].Range(from, count)) {
        const auto i = static_cast<size_t>(e.id);
        out.push_back(Growth{e.id, m_assets[i], m_base[p][i]});
    }
    return {std::move(out), m_growth[p].Size()};
}

std::pair<int32_t, Ranking::Growth> Ranking::GrowthOf(Period p, int32_t id) const
{
    std::shared_lock lock(m_mutex);
    if (id < 0 || static_cast<size_t>(id) >= m_ranked.size() || !m_ranked[static_cast<size_t>(id)])
        return {0, Growth{id, 0, 0}};
    const auto i = static_cast<size_t>(id);
    const Growth g{id, m_assets[i], m_base[p][i]};
    return {static_cast<int32_t>(m_growth[p].RankOf(RankIndex::Entry{g.assets - g.base, id}) + 1), g};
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
