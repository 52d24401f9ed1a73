#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Finds the names that contain a keyword, a page at a time, without looking at every name and
// without looking at every match: a search for a keyword in every name costs what one in three
// names costs. Each name is indexed by its suffixes (one per character), kept in sorted runs of
// sizes growing by powers of two and merged as they fill, so adding a name costs a logarithm of the
// count, amortised, whether names come one by one at sign-up or a million at start. A keyword's
// matches are a stretch of each run; within it the ids come out smallest first from a range-minimum
// tree over the run's ids, one step per id, and how many distinct names the stretch holds is
// counted from the positions where a name repeats the keyword (a name can hold it twice). Names
// never change once added (words and players cannot be renamed). A keyword that begins in the
// middle of a character finds nothing. Readers may share it; the caller serialises Add and Remove
// against everything else.
class NameIndex
{
  public:
    // Longer keywords find nothing: no name is that long.
    static constexpr size_t MaxKeyBytes = 64;
    // Longer texts are not names, and are not indexed.
    static constexpr size_t MaxNameBytes = (size_t{1} << 24) - 1;

    void Add(int32_t id, const std::string& name);
    // Many names at once (loading at start): one sort instead of a merge per name.
    void AddMany(const std::vector<std::pair<int32_t, std::string>>& names);
    // The name is found no more (a word that failed); its entries stay in the runs but are skipped.
    void Remove(int32_t id);

    struct Found
    {
        std::vector<int32_t> ids; // ascending
        size_t total = 0;         // every match, not only the page
        size_t visited = 0;       // index entries read to make the page
    };
    // The count ids from the from-th on (from 0) of the names containing key, ascending, each once.
    // `also` is listed too whatever its name (an id the keyword spells), and counted in the total.
    Found Find(std::string_view key, size_t from, size_t count, std::optional<int32_t> also = std::nullopt) const;
    size_t Size() const { return m_count; }

  private:
    struct Suffix
    {
        uint64_t head; // the first 8 bytes, big-endian and zero-padded: most comparisons end here
        int32_t id;
        uint32_t offset : 24;
        // How many leading bytes it shares (up to 255) with the suffix of its name that comes
        // before it in a run's order: worked out per name when the suffixes are made, so making a
        // run of a million names never looks from one suffix back to another.
        uint32_t shared : 8;
    };
    struct Lowest
    {
        int32_t key;
        uint32_t at;
    };
    // One sorted run with what its searches need beside the suffixes.
    struct Run
    {
        std::vector<Suffix> suffixes;
        std::vector<int32_t> keys; // each suffix's id, or Gone once its name was removed
        // repeats[t - 1]: the positions whose suffix shares at least t bytes with an earlier suffix
        // of its name; within a keyword's stretch those are the second and later sightings of a name
        // when the keyword is t bytes long. goneRepeats: the same for the removed names only.
        std::vector<std::vector<uint32_t>> repeats, goneRepeats;
        std::vector<uint32_t> gone; // positions of removed names' suffixes, ascending
        // Over the blocks of keys, each node the least key of its span and where it is, so a
        // search reads only the nodes on its way.
        std::vector<Lowest> tree;
        size_t leaves = 0;
        // Every Sample-th suffix's head, side by side: a search narrows to a short stretch here
        // before it reads the suffixes themselves.
        std::vector<uint64_t> samples;
    };
    static constexpr int32_t Gone = INT32_MAX;

    static uint64_t Head(std::string_view s);
    std::string_view View(const Suffix& s) const;
    bool Less(const Suffix& a, const Suffix& b) const;
    // How many leading bytes two suffixes share.
    size_t Shared(const Suffix& a, const Suffix& b) const;
    // Keeps the name of an id not named yet; false when it is taken or not a name.
    bool Take(int32_t id, const std::string& name);
    void SuffixesOf(int32_t id, std::vector<Suffix>& run) const;
    void Sort(std::vector<Suffix>& suffixes) const;
    void Push(std::vector<Suffix> suffixes, bool sort = true);
    void Build(Run& run) const;
    static Lowest LowestOf(const std::vector<int32_t>& keys, size_t block);
    void BuildTree(Run& run) const;
    void Refresh(Run& run, size_t block) const;
    std::pair<size_t, size_t> Stretch(const Run& run, std::string_view key) const;
    size_t Distinct(const Run& run, size_t l, size_t r, size_t keyBytes) const;
    // The position of the least key in [l, r), or r when every key there is Gone.
    size_t Least(const Run& run, size_t l, size_t r) const;
    bool Holds(int32_t id, std::string_view key) const;

    std::vector<std::string> m_names; // by id
    std::vector<uint8_t> m_removed;   // by id
    std::vector<Run> m_runs;          // larger ones first
    size_t m_count = 0;
};
