#include "game/NameIndex.h"

#include <algorithm>
#include <queue>

#include "game/SideBySide.h"

namespace {
constexpr size_t Block = 16; // keys scanned directly; the tree covers whole blocks
constexpr uint32_t None = UINT32_MAX;
constexpr size_t Sample = 64;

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
    // A suffix shorter than 8 bytes is all in its head: equal heads are equal texts, and the names
    // need not be read. Most suffixes are that short, and most ties are such ("1" in many names).
    if ((a.head & 0xFF) == 0)
        return a.id < b.id;
    int order = View(a).substr(8).compare(View(b).substr(8));
    return order != 0 ? order < 0 : a.id < b.id;
}

size_t NameIndex::Shared(const Suffix& a, const Suffix& b) const
{
    // Names hold no NUL byte, so bytes the heads share are text, not padding.
    if (uint64_t differ = a.head ^ b.head)
        return static_cast<size_t>(__builtin_clzll(differ) / 8);
    std::string_view x = View(a), y = View(b);
    size_t common = std::min({size_t{8}, x.size(), y.size()});
    while (common < x.size() && common < y.size() && x[common] == y[common])
        ++common;
    return common;
}

bool NameIndex::Take(int32_t id, const std::string& name)
{
    if (id < 0 || name.empty() || name.size() > MaxNameBytes)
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
    return true;
}

void NameIndex::SuffixesOf(int32_t id, std::vector<Suffix>& run) const
{
    const std::string_view name = m_names[static_cast<size_t>(id)];
    const auto first = static_cast<std::ptrdiff_t>(run.size());
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80)
            run.push_back(Suffix{Head(name.substr(i)), id, static_cast<uint32_t>(i), 0});
    // In a run a name's suffixes come in the order of their texts, so the one before each is its
    // neighbour here.
    auto mine = run.begin() + first;
    std::sort(mine, run.end(), [this](const Suffix& a, const Suffix& b) { return Less(a, b); });
    for (auto it = mine + 1; it < run.end(); ++it)
        it->shared = static_cast<uint32_t>(std::min<size_t>(Shared(it[-1], *it), 255));
}

void NameIndex::Build(Run& run) const
{
    const std::vector<Suffix>& s = run.suffixes;
    const size_t n = s.size();
    run.keys.resize(n);
    run.repeats.clear();
    run.goneRepeats.clear();
    run.gone.clear();
    for (size_t i = 0; i < n; ++i) {
        const int32_t id = s[i].id;
        const bool removed = m_removed[static_cast<size_t>(id)] != 0;
        run.keys[i] = removed ? Gone : id;
        const size_t upTo = std::min<size_t>(s[i].shared, MaxKeyBytes);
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
    run.samples.clear();
    for (size_t i = 0; i < n; i += Sample)
        run.samples.push_back(s[i].head);
}

NameIndex::Lowest NameIndex::LowestOf(const std::vector<int32_t>& keys, size_t block)
{
    size_t best = block * Block;
    for (size_t p = best + 1; p < std::min(keys.size(), (block + 1) * Block); ++p)
        if (keys[p] < keys[best])
            best = p;
    return {keys[best], static_cast<uint32_t>(best)};
}

void NameIndex::BuildTree(Run& run) const
{
    const size_t blocks = (run.keys.size() + Block - 1) / Block;
    run.leaves = 1;
    while (run.leaves < blocks)
        run.leaves *= 2;
    run.tree.assign(2 * run.leaves, Lowest{Gone, None});
    for (size_t b = 0; b < blocks; ++b)
        run.tree[run.leaves + b] = LowestOf(run.keys, b);
    for (size_t i = run.leaves - 1; i >= 1; --i)
        run.tree[i] = run.tree[2 * i + 1].key < run.tree[2 * i].key ? run.tree[2 * i + 1] : run.tree[2 * i];
}

void NameIndex::Refresh(Run& run, size_t b) const
{
    run.tree[run.leaves + b] = LowestOf(run.keys, b);
    for (size_t i = (run.leaves + b) / 2; i >= 1; i /= 2)
        run.tree[i] = run.tree[2 * i + 1].key < run.tree[2 * i].key ? run.tree[2 * i + 1] : run.tree[2 * i];
}

void NameIndex::Sort(std::vector<Suffix>& suffixes) const
{
    auto less = [this](const Suffix& a, const Suffix& b) { return Less(a, b); };
    if (suffixes.size() < 65536) {
        std::sort(suffixes.begin(), suffixes.end(), less);
        return;
    }
    // Many names at once (a start): a stable radix sort on the heads, a byte at a time from the
    // last, skipping the bytes every head shares, then each run of equal heads put in order (by id
    // for the short suffixes that are all head). Several times faster than comparing: a million
    // names have eight million suffixes, and most comparisons would read both names.
    std::vector<Suffix> spare(suffixes.size());
    for (int byte = 0; byte < 8; ++byte) {
        const int shift = 8 * byte;
        size_t counts[257] = {};
        for (const Suffix& x : suffixes)
            ++counts[(x.head >> shift & 0xFF) + 1];
        if (std::any_of(std::begin(counts), std::end(counts), [&](size_t c) { return c == suffixes.size(); }))
            continue;
        for (size_t i = 1; i < 257; ++i)
            counts[i] += counts[i - 1];
        for (const Suffix& x : suffixes)
            spare[counts[x.head >> shift & 0xFF]++] = x;
        suffixes.swap(spare);
    }
    // Runs of a long shared head are ordered by their next 8 bytes, read once per suffix.
    std::vector<std::pair<uint64_t, Suffix>> tied;
    for (size_t i = 0; i < suffixes.size();) {
        size_t j = i + 1;
        while (j < suffixes.size() && suffixes[j].head == suffixes[i].head)
            ++j;
        auto first = suffixes.begin() + static_cast<std::ptrdiff_t>(i),
             last = suffixes.begin() + static_cast<std::ptrdiff_t>(j);
        if (j - i > 1 && !std::is_sorted(first, last, less)) {
            if ((suffixes[i].head & 0xFF) == 0) {
                std::sort(first, last, [](const Suffix& a, const Suffix& b) { return a.id < b.id; });
            } else {
                tied.clear();
                for (auto it = first; it != last; ++it)
                    tied.emplace_back(Head(View(*it).substr(8)), *it);
                std::sort(tied.begin(), tied.end(), [&](const auto& a, const auto& b) {
                    if (a.first != b.first)
                        return a.first < b.first;
                    return (a.first & 0xFF) == 0 ? a.second.id < b.second.id : Less(a.second, b.second);
                });
                for (size_t k = 0; k < tied.size(); ++k)
                    first[static_cast<std::ptrdiff_t>(k)] = tied[k].second;
            }
        }
        i = j;
    }
}

void NameIndex::Push(std::vector<Suffix> suffixes, bool sort)
{
    auto less = [this](const Suffix& a, const Suffix& b) { return Less(a, b); };
    if (sort)
        Sort(suffixes);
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
    if (!Take(id, name))
        return;
    std::vector<Suffix> run;
    SuffixesOf(id, run);
    Push(std::move(run));
}

void NameIndex::AddMany(const std::vector<std::pair<int32_t, std::string>>& names)
{
    int32_t maxId = -1;
    for (const auto& entry : names)
        maxId = std::max(maxId, entry.first);
    if (maxId >= 0 && static_cast<size_t>(maxId) >= m_names.size()) {
        m_names.resize(static_cast<size_t>(maxId) + 1);
        m_removed.resize(m_names.size());
    }
    // The names Add would take, in the same order, so a repeated id keeps its first name.
    std::vector<int32_t> taken;
    taken.reserve(names.size());
    size_t suffixes = 0;
    for (const auto& [id, name] : names)
        if (Take(id, name)) {
            taken.push_back(id);
            for (char c : name)
                suffixes += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }
    const size_t parts = SideBySide::Pieces(suffixes, 16);
    if (parts == 1) {
        std::vector<Suffix> all;
        all.reserve(suffixes);
        for (int32_t id : taken)
            SuffixesOf(id, all);
        if (!all.empty())
            Push(std::move(all));
        return;
    }
    // A million names at a start: the names shared out among the cores, each share's suffixes
    // sorted on its own, then merged into the one run searches read fastest.
    std::vector<std::vector<Suffix>> pieces(parts);
    SideBySide::Run(parts, [&](size_t p) {
        const size_t from = taken.size() * p / parts, to = taken.size() * (p + 1) / parts;
        pieces[p].reserve(suffixes / parts + suffixes / (4 * parts) + 64);
        for (size_t i = from; i < to; ++i)
            SuffixesOf(taken[i], pieces[p]);
        Sort(pieces[p]);
    });
    Push(SideBySide::Merge(pieces, [this](const Suffix& a, const Suffix& b) { return Less(a, b); }), false);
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
            Suffix probe{Head(std::string_view(name).substr(i)), id, static_cast<uint32_t>(i), 0};
            auto it = std::lower_bound(run.suffixes.begin(), run.suffixes.end(), probe, less);
            if (it == run.suffixes.end() || it->id != id || it->offset != probe.offset)
                break; // all of a name's suffixes are in one run
            found = true;
            const auto p = static_cast<uint32_t>(it - run.suffixes.begin());
            run.keys[p] = Gone;
            Refresh(run, p / Block);
            InsertSorted(run.gone, p);
            const size_t upTo = std::min<size_t>(run.suffixes[p].shared, MaxKeyBytes);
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
    // The bytes of a head the keyword covers: a suffix that begins with the keyword agrees there.
    const uint64_t mask = key.size() >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * key.size()));
    const auto& samples = run.samples;
    const size_t n = run.suffixes.size();
    // A sample whose head is below the keyword's comes before every match; one whose covered bytes
    // are above it comes after them all.
    auto below = static_cast<size_t>(std::lower_bound(samples.begin(), samples.end(), keyHead) - samples.begin());
    auto above = static_cast<size_t>(std::upper_bound(samples.begin(), samples.end(), keyHead,
                                                      [&](uint64_t k, uint64_t h) { return k < (h & mask); }) -
                                     samples.begin());
    const auto begin = run.suffixes.begin();
    const auto from = begin + static_cast<std::ptrdiff_t>(below > 0 ? (below - 1) * Sample + 1 : 0);
    const auto to = begin + static_cast<std::ptrdiff_t>(std::min(n, above * Sample));
    auto first = std::partition_point(from, std::max(from, to), [&](const Suffix& s) {
        return s.head != keyHead ? s.head < keyHead : View(s) < key;
    });
    auto end = std::partition_point(first, std::max(first, to),
                                    [&](const Suffix& s) { return View(s).substr(0, key.size()) == key; });
    return {static_cast<size_t>(first - begin), static_cast<size_t>(end - begin)};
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
    Lowest between{Gone, None};
    for (size_t lo = bl + 1 + run.leaves, hi = br + run.leaves; lo < hi; lo /= 2, hi /= 2) {
        if (lo & 1 && run.tree[lo].key < between.key)
            between = run.tree[lo];
        if (lo & 1)
            ++lo;
        if (hi & 1 && run.tree[hi - 1].key < between.key)
            between = run.tree[hi - 1];
    }
    if (between.key < bestKey) {
        bestKey = between.key;
        best = between.at;
    }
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
