#include "game/NameIndex.h"

#include <algorithm>
#include <queue>
#include <unordered_map>

namespace {
constexpr size_t Block = 64; // keys scanned directly; the tree covers whole blocks
constexpr uint32_t None = UINT32_MAX;

// How many of the sorted positions fall in [l, r).
size_t Within(const std::vector<uint32_t>& positions, size_t l, size_t r)
{
    auto from = std::lower_bound(positions.begin(), positions.end(), l);
    return static_cast<size_t>(std::lower_bound(from, positions.end(), r) - from);
}

void InsertSorted(std::vector<uint32_t>& positions, uint32_t p)
{
    positions.insert(std::lower_bound(positions.begin(), positions.end(), p), p);
}
} // namespace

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

bool NameIndex::AddName(int32_t id, const std::string& name, std::vector<Suffix>& run)
{
    if (id < 0 || name.empty())
        return false;
    if (static_cast<size_t>(id) >= m_names.size()) {
        size_t size = std::max(static_cast<size_t>(id) + 1, m_names.size() * 2);
        m_names.resize(size);
        m_removed.resize(size);
    }
    if (!m_names[static_cast<size_t>(id)].empty())
        return false;
    m_names[static_cast<size_t>(id)] = name;
    ++m_count;
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80)
            run.push_back(Suffix{Head(std::string_view(name).substr(i)), id, static_cast<uint32_t>(i)});
    return true;
}

void NameIndex::Build(Run& run) const
{
    const std::vector<Suffix>& s = run.suffixes;
    const size_t n = s.size();
    run.keys.resize(n);
    run.shared.assign(n, 0);
    run.repeats.clear();
    run.goneRepeats.clear();
    run.gone.clear();

    // The nearest earlier position of each name: a table by id when the ids are dense enough for
    // it, which they are in the large runs where it matters.
    int32_t maxId = 0;
    for (const Suffix& x : s)
        maxId = std::max(maxId, x.id);
    const bool dense = static_cast<size_t>(maxId) <= 4 * n + 4096;
    std::vector<uint32_t> lastDense(dense ? static_cast<size_t>(maxId) + 1 : 0, None);
    std::unordered_map<int32_t, uint32_t> lastSparse;
    for (size_t i = 0; i < n; ++i) {
        const int32_t id = s[i].id;
        const bool removed = m_removed[static_cast<size_t>(id)] != 0;
        run.keys[i] = removed ? Gone : id;
        uint32_t& last = dense ? lastDense[static_cast<size_t>(id)] : lastSparse.try_emplace(id, None).first->second;
        size_t common = 0;
        if (last != None) {
            std::string_view a = View(s[last]), b = View(s[i]);
            while (common < a.size() && common < b.size() && common < 255 && a[common] == b[common])
                ++common;
        }
        last = static_cast<uint32_t>(i);
        run.shared[i] = static_cast<uint8_t>(common);
        const size_t upTo = std::min(common, MaxKeyBytes);
        if (run.repeats.size() < upTo)
            run.repeats.resize(upTo);
        for (size_t t = 0; t < upTo; ++t)
            run.repeats[t].push_back(static_cast<uint32_t>(i));
        if (removed) {
            run.gone.push_back(static_cast<uint32_t>(i));
            if (run.goneRepeats.size() < upTo)
                run.goneRepeats.resize(upTo);
            for (size_t t = 0; t < upTo; ++t)
                run.goneRepeats[t].push_back(static_cast<uint32_t>(i));
        }
    }
    BuildTree(run);
}

void NameIndex::BuildTree(Run& run) const
{
    const size_t n = run.keys.size();
    const size_t blocks = (n + Block - 1) / Block;
    run.blockLeast.assign(blocks, 0);
    for (size_t b = 0; b < blocks; ++b) {
        size_t best = b * Block;
        for (size_t p = best + 1; p < std::min(n, (b + 1) * Block); ++p)
            if (run.keys[p] < run.keys[best])
                best = p;
        run.blockLeast[b] = static_cast<int32_t>(best);
    }
    run.leaves = 1;
    while (run.leaves < blocks)
        run.leaves *= 2;
    run.tree.assign(2 * run.leaves, None);
    for (size_t b = 0; b < blocks; ++b)
        run.tree[run.leaves + b] = static_cast<uint32_t>(b);
    auto keyOf = [&](uint32_t b) { return b == None ? Gone : run.keys[static_cast<size_t>(run.blockLeast[b])]; };
    for (size_t i = run.leaves - 1; i >= 1; --i)
        run.tree[i] = keyOf(run.tree[2 * i + 1]) < keyOf(run.tree[2 * i]) ? run.tree[2 * i + 1] : run.tree[2 * i];
}

void NameIndex::Refresh(Run& run, size_t b) const
{
    const size_t n = run.keys.size();
    size_t best = b * Block;
    for (size_t p = best + 1; p < std::min(n, (b + 1) * Block); ++p)
        if (run.keys[p] < run.keys[best])
            best = p;
    run.blockLeast[b] = static_cast<int32_t>(best);
    auto keyOf = [&](uint32_t x) { return x == None ? Gone : run.keys[static_cast<size_t>(run.blockLeast[x])]; };
    for (size_t i = (run.leaves + b) / 2; i >= 1; i /= 2)
        run.tree[i] = keyOf(run.tree[2 * i + 1]) < keyOf(run.tree[2 * i]) ? run.tree[2 * i + 1] : run.tree[2 * i];
}

void NameIndex::Push(std::vector<Suffix> suffixes)
{
    auto less = [this](const Suffix& a, const Suffix& b) { return Less(a, b); };
    std::sort(suffixes.begin(), suffixes.end(), less);
    m_runs.emplace_back().suffixes = std::move(suffixes);
    // Like a binary counter: a run is merged into the one before it once it is about as large, so
    // there are about log2(count) runs and every suffix is merged about log2(count) times.
    while (m_runs.size() >= 2 && m_runs[m_runs.size() - 2].suffixes.size() <= 2 * m_runs.back().suffixes.size()) {
        std::vector<Suffix>& a = m_runs[m_runs.size() - 2].suffixes;
        std::vector<Suffix>& b = m_runs.back().suffixes;
        std::vector<Suffix> merged;
        merged.reserve(a.size() + b.size());
        std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged), less);
        m_runs.pop_back();
        m_runs.back() = Run{};
        m_runs.back().suffixes = std::move(merged);
    }
    Build(m_runs.back());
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

void NameIndex::Remove(int32_t id)
{
    if (id < 0 || static_cast<size_t>(id) >= m_names.size() || m_names[static_cast<size_t>(id)].empty() ||
        m_removed[static_cast<size_t>(id)])
        return;
    m_removed[static_cast<size_t>(id)] = 1;
    --m_count;
    const std::string& name = m_names[static_cast<size_t>(id)];
    auto less = [this](const Suffix& a, const Suffix& b) { return Less(a, b); };
    for (Run& run : m_runs) {
        bool found = false;
        for (size_t i = 0; i < name.size(); ++i) {
            if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
                continue;
            Suffix probe{Head(std::string_view(name).substr(i)), id, static_cast<uint32_t>(i)};
            auto it = std::lower_bound(run.suffixes.begin(), run.suffixes.end(), probe, less);
            if (it == run.suffixes.end() || it->id != id || it->offset != probe.offset)
                break; // all of a name's suffixes are in one run
            found = true;
            const auto p = static_cast<uint32_t>(it - run.suffixes.begin());
            run.keys[p] = Gone;
            Refresh(run, p / Block);
            InsertSorted(run.gone, p);
            const size_t upTo = std::min<size_t>(run.shared[p], MaxKeyBytes);
            if (run.goneRepeats.size() < upTo)
                run.goneRepeats.resize(upTo);
            for (size_t t = 0; t < upTo; ++t)
                InsertSorted(run.goneRepeats[t], p);
        }
        if (found)
            return;
    }
}

std::pair<size_t, size_t> NameIndex::Stretch(const Run& run, std::string_view key) const
{
    const uint64_t keyHead = Head(key);
    auto first = std::partition_point(run.suffixes.begin(), run.suffixes.end(), [&](const Suffix& s) {
        return s.head != keyHead ? s.head < keyHead : View(s) < key;
    });
    auto end = std::partition_point(first, run.suffixes.end(),
                                    [&](const Suffix& s) { return View(s).substr(0, key.size()) == key; });
    return {static_cast<size_t>(first - run.suffixes.begin()), static_cast<size_t>(end - run.suffixes.begin())};
}

size_t NameIndex::Distinct(const Run& run, size_t l, size_t r, size_t keyBytes) const
{
    // A position counts once per name: the first sighting of the name in the stretch, the one whose
    // suffix shares fewer than keyBytes bytes with the name's previous suffix.
    size_t n = r - l - Within(run.gone, l, r);
    if (keyBytes <= run.repeats.size())
        n -= Within(run.repeats[keyBytes - 1], l, r);
    if (keyBytes <= run.goneRepeats.size())
        n += Within(run.goneRepeats[keyBytes - 1], l, r);
    return n;
}

size_t NameIndex::Least(const Run& run, size_t l, size_t r) const
{
    size_t best = r;
    int32_t bestKey = Gone;
    auto consider = [&](size_t p) {
        if (run.keys[p] < bestKey) {
            bestKey = run.keys[p];
            best = p;
        }
    };
    const size_t bl = l / Block, br = (r - 1) / Block;
    if (bl == br) {
        for (size_t p = l; p < r; ++p)
            consider(p);
        return best;
    }
    for (size_t p = l; p < (bl + 1) * Block; ++p)
        consider(p);
    // The whole blocks between, bottom-up over the tree.
    uint32_t block = None;
    int32_t blockKey = Gone;
    for (size_t lo = bl + 1 + run.leaves, hi = br + run.leaves; lo < hi; lo /= 2, hi /= 2) {
        for (uint32_t b : {lo & 1 ? run.tree[lo++] : None, hi & 1 ? run.tree[--hi] : None}) {
            if (b == None)
                continue;
            int32_t k = run.keys[static_cast<size_t>(run.blockLeast[b])];
            if (k < blockKey) {
                blockKey = k;
                block = b;
            }
        }
    }
    if (block != None)
        consider(static_cast<size_t>(run.blockLeast[block]));
    for (size_t p = br * Block; p < r; ++p)
        consider(p);
    return best;
}

bool NameIndex::Holds(int32_t id, std::string_view key) const
{
    if (id < 0 || static_cast<size_t>(id) >= m_names.size() || m_removed[static_cast<size_t>(id)])
        return false;
    const std::string& name = m_names[static_cast<size_t>(id)];
    for (size_t p = name.find(key); p != std::string::npos; p = name.find(key, p + 1))
        if ((static_cast<unsigned char>(name[p]) & 0xC0) != 0x80)
            return true;
    return false;
}

NameIndex::Found NameIndex::Find(std::string_view key, size_t from, size_t count, std::optional<int32_t> also) const
{
    Found out;
    if (key.empty() || key.size() > MaxKeyBytes)
        return out;
    struct Piece
    {
        int32_t key;
        uint32_t run; // None for `also`
        size_t at, l, r;
        bool operator>(const Piece& o) const { return key > o.key; }
    };
    std::priority_queue<Piece, std::vector<Piece>, std::greater<>> pieces;
    auto push = [&](uint32_t i, size_t l, size_t r) {
        if (l >= r)
            return;
        const Run& run = m_runs[i];
        size_t at = Least(run, l, r);
        if (at < r)
            pieces.push(Piece{run.keys[at], i, at, l, r});
    };
    std::vector<std::pair<size_t, size_t>> stretches(m_runs.size());
    for (size_t i = 0; i < m_runs.size(); ++i) {
        stretches[i] = Stretch(m_runs[i], key);
        out.total += Distinct(m_runs[i], stretches[i].first, stretches[i].second, key.size());
    }
    if (also && !Holds(*also, key))
        ++out.total;
    if (from >= out.total || count == 0)
        return out;

    for (size_t i = 0; i < m_runs.size(); ++i)
        push(static_cast<uint32_t>(i), stretches[i].first, stretches[i].second);
    if (also)
        pieces.push(Piece{*also, None, 0, 0, 0});
    // Smallest id first over every run; a name met again (the keyword twice in it, or `also`) is
    // skipped, as its sightings come out one after another.
    size_t listed = 0;
    int32_t last = -1;
    while (!pieces.empty() && listed < from + count) {
        Piece p = pieces.top();
        pieces.pop();
        ++out.visited;
        if (p.key != last) {
            if (listed >= from)
                out.ids.push_back(p.key);
            ++listed;
            last = p.key;
        }
        if (p.run != None) {
            push(p.run, p.l, p.at);
            push(p.run, p.at + 1, p.r);
        }
    }
    return out;
}
