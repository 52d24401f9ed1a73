#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/NameIndex.h"

namespace {
std::vector<int32_t> Naive(const std::vector<std::string>& names, const std::string& key)
{
    std::vector<int32_t> ids;
    for (size_t i = 1; i < names.size(); ++i)
        if (!key.empty() && names[i].find(key) != std::string::npos)
            ids.push_back(static_cast<int32_t>(i));
    return ids;
}
} // namespace

// Enough names for runs of many sizes, added out
// of order, with repeats inside a name ("aa" in "aaa") and shared prefixes.
TEST(NameIndex, FindsWhatAScanWouldFind)
{
    std::mt19937 rng(11);
    const char* const pieces[] = {"词友", "文", "字", "a", "aa", "1", "12", "0", "市"};
    std::vector<std::string> names(5001);
    std::vector<int32_t> order;
    for (int32_t id = 1; id <= 5000; ++id) {
        std::string n;
        if (id % 3 == 0) {
            n = "词友" + std::to_string(id);
        } else {
            int parts = 1 + static_cast<int>(rng() % 4);
            for (int p = 0; p < parts; ++p)
                n += pieces[rng() % std::size(pieces)];
        }
        names[static_cast<size_t>(id)] = n;
        order.push_back(id);
    }
    std::shuffle(order.begin(), order.end(), rng);
    NameIndex index;
    for (int32_t id : order)
        index.Add(id, names[static_cast<size_t>(id)]);
    index.Add(order[0], "改名"); // a name does not change once added
    EXPECT_EQ(index.Size(), 5000u);

    std::vector<std::string> keys = {"词友", "词友3", "词友4998", "友12", "12",        "aa",   "aaa", "a1",
                                     "字市", "市",    "4999",     "0",    "词友50000", "不在", "",    "\xE5"};
    for (int i = 0; i < 200; ++i) { // pieces of real names
        const std::string& n = names[1 + rng() % 5000];
        size_t from = rng() % n.size();
        keys.push_back(n.substr(from, 1 + rng() % (n.size() - from)));
    }
    for (const std::string& k : keys) {
        auto expected = Naive(names, k);
        // A keyword that starts inside a character is not a search a player can type.
        if (!k.empty() && (static_cast<unsigned char>(k[0]) & 0xC0) == 0x80)
            expected.clear();
        if (k == "\xE5")
            expected = Naive(names, k); // a lead byte alone still starts a character
        EXPECT_EQ(index.Containing(k), expected) << "keyword \"" << k << "\"";
    }
}
