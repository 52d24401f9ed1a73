#include "game/RankIndex.h"

#include <algorithm>

#include "game/SideBySide.h"

namespace {
bool Less(const RankIndex::Entry& a, const RankIndex::Entry& b)
{
    return RankIndex::Before(a, b);
}
} // namespace

void RankIndex::Assign(std::vector<Entry> entries)
{
    // Everybody at a start: a million entries, sorted side by side.
    SideBySide::Sort(entries, Less, [](std::vector<Entry>& piece) { std::sort(piece.begin(), piece.end(), Less); });
    m_blocks.clear();
    m_size = entries.size();
    // Half-full blocks leave room to grow before the first split.
    const size_t step = MaxBlock / 2;
    for (size_t i = 0; i < entries.size(); i += step)
        m_blocks.emplace_back(entries.begin() + static_cast<std::ptrdiff_t>(i),
                              entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), i + step)));
    Rebuild();
}

size_t RankIndex::BlockFor(const Entry& e) const
{
    size_t lo = 0, hi = m_blocks.size() - 1;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (Before(m_lasts[mid], e))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

size_t RankIndex::Ahead(size_t block) const
{
    size_t n = 0;
    for (size_t i = block; i > 0; i -= i & (~i + 1))
        n += static_cast<size_t>(m_tree[i]);
    return n;
}

void RankIndex::Grow(size_t block, int delta)
{
    for (size_t i = block + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void RankIndex::Rebuild()
{
    m_lasts.clear();
    for (const std::vector<Entry>& block : m_blocks)
        m_lasts.push_back(block.back());
    m_tree.assign(m_blocks.size() + 1, 0);
    for (size_t i = 1; i < m_tree.size(); ++i) {
        m_tree[i] += static_cast<int64_t>(m_blocks[i - 1].size());
        size_t up = i + (i & (~i + 1));
        if (up < m_tree.size())
            m_tree[up] += m_tree[i];
    }
}

void RankIndex::Insert(const Entry& e)
{
    ++m_size;
    if (m_blocks.empty()) {
        m_blocks.push_back({e});
        Rebuild();
        return;
    }
    size_t b = BlockFor(e);
    std::vector<Entry>& block = m_blocks[b];
    block.insert(std::lower_bound(block.begin(), block.end(), e, Less), e);
    if (block.size() <= MaxBlock) {
        m_lasts[b] = block.back();
        Grow(b, 1);
        return;
    }
    std::vector<Entry> upper(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2), block.end());
    block.resize(block.size() / 2);
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
    Rebuild();
}

bool RankIndex::Erase(const Entry& e)
{
    if (m_blocks.empty())
        return false;
    size_t b = BlockFor(e);
    std::vector<Entry>& block = m_blocks[b];
    auto it = std::lower_bound(block.begin(), block.end(), e, Less);
    if (it == block.end() || !(*it == e))
        return false;
    block.erase(it);
    --m_size;
    if (!block.empty())
        m_lasts[b] = block.back();
    Grow(b, -1);
    Settle(b);
    return true;
}

void RankIndex::Settle(size_t b)
{
    std::vector<Entry>& block = m_blocks[b];
    if (block.empty()) {
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(b));
        Rebuild();
        return;
    }
    if (block.size() >= MinBlock)
        return;
    // A block that shrank a long way joins a neighbour, so the blocks stay few however entries move.
    size_t next = b + 1 < m_blocks.size() ? b + 1 : b;
    size_t first = next == b ? (b > 0 ? b - 1 : b) : b;
    if (first == next || m_blocks[first].size() + m_blocks[next].size() > MaxBlock)
        return;
    m_blocks[first].insert(m_blocks[first].end(), m_blocks[next].begin(), m_blocks[next].end());
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(next));
    Rebuild();
}

void RankIndex::Move(const Entry& from, const Entry& to)
{
    if (from == to)
        return;
    if (!m_blocks.empty()) {
        size_t b = BlockFor(from);
        std::vector<Entry>& block = m_blocks[b];
        auto it = std::lower_bound(block.begin(), block.end(), from, Less);
        // Inside the block's span the entry only shifts: no block changes size.
        bool inside = !Before(to, block.front()) && (b + 1 == m_blocks.size() || !Before(block.back(), to));
        if (it != block.end() && *it == from && inside) {
            auto target = std::lower_bound(block.begin(), block.end(), to, Less);
            if (target > it)
                std::rotate(it, it + 1, target--);
            else
                std::rotate(target, it, it + 1);
            *target = to;
            m_lasts[b] = block.back();
            return;
        }
    }
    Erase(from);
    Insert(to);
}

size_t RankIndex::RankOf(const Entry& e) const
{
    if (m_blocks.empty())
        return 0;
    size_t b = BlockFor(e);
    const std::vector<Entry>& block = m_blocks[b];
    return Ahead(b) + static_cast<size_t>(std::lower_bound(block.begin(), block.end(), e, Less) - block.begin());
}

std::vector<RankIndex::Entry> RankIndex::Range(size_t from, size_t count) const
{
    std::vector<Entry> out;
    if (from >= m_size || count == 0)
        return out;
    // Down the Fenwick tree to the block holding place from + 1.
    size_t pos = 0, rest = from;
    size_t step = 1;
    while (step * 2 < m_tree.size())
        step *= 2;
    for (; step > 0; step /= 2)
        if (pos + step < m_tree.size() && static_cast<size_t>(m_tree[pos + step]) <= rest) {
            pos += step;
            rest -= static_cast<size_t>(m_tree[pos]);
        }
    out.reserve(std::min(count, m_size - from));
    for (size_t b = pos; b < m_blocks.size() && out.size() < count; ++b, rest = 0)
        for (size_t i = rest; i < m_blocks[b].size() && out.size() < count; ++i)
            out.push_back(m_blocks[b][i]);
    return out;
}
