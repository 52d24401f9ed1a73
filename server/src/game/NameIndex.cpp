#include "game/NameIndex.h"

#include <algorithm>

// Names hold no NUL byte (control characters are refused, generated names have none), so padding
// with zeros orders a short suffix before every longer one it begins, as a string comparison does.
uint64_t NameIndex::Head(std::string_view s)
{
    uint64_t h = 0;
    for (size_t i = 0; i < 8; ++i)
        h = h << 8 | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return h;
}

std::string_view NameIndex::View(const Suffix& s) const
{
    return std::string_view(m_names[static_cast<size_t>(s.id)]).substr(s.offset);
}

bool NameIndex::Less(const Suffix& a, const Suffix& b) const
{
    if (a.head != b.head)
        return a.head < b.head;
    auto x = View(a), y = View(b);
    return x != y ? x < y : a.id < b.id;
}

bool NameIndex::Before(const Suffix& s, uint64_t keyHead, std::string_view key) const
{
    if (s.head != keyHead)
        return s.head < keyHead;
    return View(s) < key;
}

bool NameIndex::AddName(int32_t id, const std::string& name, std::vector<Suffix>& run)
{
    if (id < 0 || name.empty())
        return false;
    if (static_cast<size_t>(id) >= m_names.size())
        m_names.resize(std::max(static_cast<size_t>(id) + 1, m_names.size() * 2));
    if (!m_names[static_cast<size_t>(id)].empty())
        return false;
    m_names[static_cast<size_t>(id)] = name;
    ++m_count;
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80)
            run.push_back(Suffix{Head(std::string_view(name).substr(i)), id, static_cast<uint32_t>(i)});
    return true;
}

void NameIndex::Push(std::vector<Suffix> run)
{
    auto less = [this](const Suffix& a, const Suffix& b) { return Less(a, b); };
    std::sort(run.begin(), run.end(), less);
    m_runs.push_back(std::move(run));
    // Like a binary counter: a run is merged into the one before it once it is about as large, so
    // there are about log2(count) runs and every suffix is merged about log2(count) times.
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

void NameIndex::Add(int32_t id, const std::string& name)
{
    std::vector<Suffix> run;
    if (AddName(id, name, run))
        Push(std::move(run));
}

void NameIndex::AddMany(const std::vector<std::pair<int32_t, std::string>>& names)
{
    std::vector<Suffix> run;
    for (const auto& [id, name] : names)
        AddName(id, name, run);
    if (!run.empty())
        Push(std::move(run));
}

std::vector<int32_t> NameIndex::Containing(std::string_view key) const
{
    std::vector<int32_t> ids;
    if (key.empty())
        return ids;
    uint64_t keyHead = Head(key);
    for (const auto& run : m_runs) {
        auto it = std::lower_bound(run.begin(), run.end(), key,
                                   [&](const Suffix& s, std::string_view k) { return Before(s, keyHead, k); });
        for (; it != run.end() && View(*it).substr(0, key.size()) == key; ++it)
            ids.push_back(it->id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
