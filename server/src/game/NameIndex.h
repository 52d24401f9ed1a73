#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Finds the names that contain a keyword without looking at every name: each name is indexed by
// its suffixes (one per character), so a keyword finds the suffixes it begins in a binary search
// and the cost follows the number of matches, not of names. The suffixes are kept in sorted runs
// of sizes growing by powers of two, merged as they fill: adding a name costs a logarithm of the
// count, amortised, and a search one binary search per run, whether names come one by one at
// sign-up or a hundred thousand at start. Names never change once added (words and players cannot
// be renamed). A keyword that begins in the middle of a character finds nothing. The caller
// serialises Add against Containing.
class NameIndex
{
  public:
    void Add(int32_t id, const std::string& name);
    // Many names at once (loading at start): one sort instead of a merge per name.
    void AddMany(const std::vector<std::pair<int32_t, std::string>>& names);
    // Ids of the names containing key, ascending, each once.
    std::vector<int32_t> Containing(std::string_view key) const;
    size_t Size() const { return m_count; }

  private:
    struct Suffix
    {
        uint64_t head; // the first 8 bytes, big-endian and zero-padded: most comparisons end here
        int32_t id;
        uint32_t offset;
    };
    static uint64_t Head(std::string_view s);
    std::string_view View(const Suffix& s) const;
    bool Less(const Suffix& a, const Suffix& b) const;
    bool Before(const Suffix& s, uint64_t keyHead, std::string_view key) const;
    bool AddName(int32_t id, const std::string& name, std::vector<Suffix>& run);
    void Push(std::vector<Suffix> run);

    std::vector<std::string> m_names;        // by id
    std::vector<std::vector<Suffix>> m_runs; // each sorted, larger ones first
    size_t m_count = 0;
};
