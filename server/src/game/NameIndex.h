#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
    // Ids of the names containing key, ascending, each once.
    std::vector<int32_t> Containing(std::string_view key) const;
    size_t Size() const { return m_count; }

  private:
    struct Suffix
    {
        int32_t id;
        uint32_t offset;
    };
    std::string_view View(const Suffix& s) const;
    bool Less(const Suffix& a, const Suffix& b) const;

    std::vector<std::string> m_names;       // by id
    std::vector<std::vector<Suffix>> m_runs; // each sorted, larger ones first
    size_t m_count = 0;
};
