#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Ids ordered by a score, highest first and ties by the lower id, kept as things change instead of
// sorted again: moving one id costs a binary search and a short copy, and so does finding the place
// of an id or the id at a place, with a thousand ids or ten million. The entries live in sorted
// blocks of a few hundred (one cache-friendly copy per change) and a Fenwick tree over the blocks'
// sizes turns a block and an offset into a place. Not thread-safe: its owner locks.
class RankIndex
{
  public:
    struct Entry
    {
        int64_t score = 0;
        int32_t id = 0;
        bool operator==(const Entry&) const = default;
    };
    // Whether a comes before b: the higher score, then the lower id.
    static bool Before(const Entry& a, const Entry& b) { return a.score != b.score ? a.score > b.score : a.id < b.id; }

    // Replaces everything with these entries, in any order.
    void Assign(std::vector<Entry> entries);
    void Insert(const Entry& e);
    // Takes out this exact entry; false when it is not there.
    bool Erase(const Entry& e);
    // Equal to Erase then Insert, cheaper when the entry stays in its block.
    void Move(const Entry& from, const Entry& to);

    size_t Size() const { return m_size; }
    // How many entries come before e (its place minus one when it is there).
    size_t RankOf(const Entry& e) const;
    // Up to count entries from place from + 1 on, best first.
    std::vector<Entry> Range(size_t from, size_t count) const;

  private:
    static constexpr size_t MaxBlock = 512;
    static constexpr size_t MinBlock = 64;

    size_t BlockFor(const Entry& e) const;
    size_t Ahead(size_t block) const; // entries in the blocks before this one
    void Grow(size_t block, int delta);
    void Rebuild(); // the Fenwick tree, after blocks were split, merged or dropped
    void Settle(size_t block);

    std::vector<std::vector<Entry>> m_blocks; // each sorted, every entry of one before every of the next
    std::vector<Entry> m_lasts;               // each block's last entry, side by side for the search
    std::vector<int64_t> m_tree;              // Fenwick tree of the blocks' sizes
    size_t m_size = 0;
};
