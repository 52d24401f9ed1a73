#include "game/NameIndex.h"

#include <algorithm>

std::string_view NameIndex::View(const Suffix& s) const
{
    return std::string_view(m_names[static_cast<size_t>(s.id)]).substr(s.offset);
}

bool NameIndex::Less(const Suffix& a, const Suffix& b) const
{
    auto x = View(a), y = View(b);
    return x != y ? x < y : a.id < b.id;
}

void NameIndex::Add(int32_t id, const std::string& name)
{
    if (id < 0)
        return;
    if (static_cast<size_t>(id) >= m_names.size())
        m_names.resize(std::max(static_cast<size_t>(id) + 1, m_names.size() * 2));
    if (!m_names[static_cast<size_t>(id)].empty() || name.empty())
        return;
    m_names[static_cast<size_t>(id)] = name;
    ++m_count;
    std::vector<Suffix> run;
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80)
            run.push_back(Suffix{id, static_cast<uint32_t>(i)});
    auto less = [this](const Suffix& a, const Suffix& b) { return Less(a, b); };
    std::sort(run.begin(), run.end(), less);
    m_runs.push_back(std::move(run));
    while (m_runs.size() >= 2 && m_runs[m_runs.size() - 2].size() <= 2 * m_runs.back().size()) {
        std::vector<Suffix>& a = m_runs[m_runs.size() - 2];
        std::vector<Suffix>& b = m_runs.back();
        std::vector<Suffix> merged;
        merged.reserve(a.size() + b.size());
        std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged), less);
        m_runs.pop_back();
        m_runs.back() = std::move(merged);
    }
}

std::vector<int32_t> NameIndex::Containing(std::string_view key) const
{
    std::vector<int32_t> ids;
    if (key.empty())
        return ids;
    for (const auto& run : m_runs) {
        auto it = std::lower_bound(run.begin(), run.end(), key,
                                   [this](const Suffix& s, std::string_view k) { return View(s) < k; });
        for (; it != run.end() && View(*it).substr(0, key.size()) == key; ++it)
            ids.push_back(it->id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
