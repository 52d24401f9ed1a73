#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/NameIndex.h"

namespace {
// What a scan of every name finds, ascending: the answer the index must give.
std::vector<int32_t> Naive(const std::vector<std::string>& names, const std::set<int32_t>& removed,
                           const std::string& key)
{
    std::vector<int32_t> ids;
    // A keyword that starts inside a character is not a search a player can type.
    if (key.empty() || (static_cast<unsigned char>(key[0]) & 0xC0) == 0x80)
        return ids;
    for (size_t i = 1; i < names.size(); ++i)
        if (!removed.count(static_cast<int32_t>(i)) && names[i].find(key) != std::string::npos)
            ids.push_back(static_cast<int32_t>(i));
    return ids;
}

std::vector<int32_t> Slice(const std::vector<int32_t>& all, size_t from, size_t count)
{
    if (from >= all.size())
        return {};
    return std::vector<int32_t>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + count)));
}

// Every page shape a search asks for, against the scan's list.
void ExpectPages(const NameIndex& index, const std::vector<int32_t>& expected, const std::string& key)
{
    struct Page
    {
        size_t from, count;
    } pages[] = {{0, 99}, {0, 1}, {3, 7}, {10, 10}, {expected.size() / 2, 5}, {expected.size(), 10}, {100000, 99}};
    for (auto p : pages) {
        auto found = index.Find(key, p.from, p.count);
        EXPECT_EQ(found.ids, Slice(expected, p.from, p.count)) << "\"" << key << "\" from " << p.from;
        EXPECT_EQ(found.total, expected.size()) << "\"" << key << "\"";
    }
}

struct World
{
    std::vector<std::string> names;
    NameIndex index;
    std::vector<std::string> keys;
};

// Enough names for runs of many sizes, added out of order (most one by one, some in a batch), with
// repeats inside a name ("aa" twice in "aaa", "12" twice in "1212") and shared prefixes.
World MakeWorld()
{
    World w;
    std::mt19937 rng(11);
    const char* const pieces[] = {"词友", "文", "字", "a", "aa", "1", "12", "0", "市"};
    w.names.resize(5001);
    std::vector<int32_t> order;
    for (int32_t id = 1; id <= 5000; ++id) {
        std::string n;
        if (id % 3 == 0) {
            n = "词友" + std::to_string(id);
        } else {
            int parts = 1 + static_cast<int>(rng() % 5);
            for (int p = 0; p < parts; ++p)
                n += pieces[rng() % std::size(pieces)];
        }
        w.names[static_cast<size_t>(id)] = n;
        order.push_back(id);
    }
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<std::pair<int32_t, std::string>> batch;
    for (size_t i = 0; i < order.size(); ++i) {
        int32_t id = order[i];
        if (i < 1500)
            batch.emplace_back(id, w.names[static_cast<size_t>(id)]);
        else
            w.index.Add(id, w.names[static_cast<size_t>(id)]);
        if (i == 1500)
            w.index.AddMany(batch);
    }
    w.index.Add(order[0], "改名"); // a name does not change once added

    w.keys = {"词友", "词友3", "词友4998", "友12",      "12",   "1212", "aa",   "aaa",  "a1", "字市",
              "市",   "4999",  "0",        "词友50000", "不在", "",     "\xE5", "\x8B", "a",  "1"};
    for (int i = 0; i < 150; ++i) { // pieces of real names
        const std::string& n = w.names[1 + rng() % 5000];
        size_t from = rng() % n.size();
        w.keys.push_back(n.substr(from, 1 + rng() % (n.size() - from)));
    }
    return w;
}
} // namespace

TEST(NameIndex, FindsTheSamePagesAndTotalsAsAScan)
{
    World w = MakeWorld();
    EXPECT_EQ(w.index.Size(), 5000u);
    for (const std::string& k : w.keys)
        ExpectPages(w.index, Naive(w.names, {}, k), k);
    EXPECT_TRUE(w.index.Find(std::string(65, 'a'), 0, 99).ids.empty()) << "longer than any name";
}

TEST(NameIndex, AnIdListedBesideTheMatchesTakesItsPlaceOnce)
{
    World w = MakeWorld();
    const std::string key = "12";
    auto matches = Naive(w.names, {}, key);
    ASSERT_GT(matches.size(), 50u);
    int32_t outside = 0, inside = matches[matches.size() / 2];
    for (int32_t id = 2500; !outside; ++id)
        if (!std::binary_search(matches.begin(), matches.end(), id))
            outside = id;
    for (int32_t also : {outside, inside}) {
        auto expected = matches;
        expected.insert(std::lower_bound(expected.begin(), expected.end(), also), also);
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        for (size_t from : {size_t{0}, expected.size() / 2 - 3, expected.size() - 2}) {
            auto found = w.index.Find(key, from, 6, also);
            EXPECT_EQ(found.ids, Slice(expected, from, 6)) << also << " from " << from;
            EXPECT_EQ(found.total, expected.size()) << also;
        }
    }
}

TEST(NameIndex, RemovedNamesAreSkippedAndUncountedAcrossLaterMerges)
{
    World w = MakeWorld();
    std::set<int32_t> removed;
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        auto id = static_cast<int32_t>(1 + rng() % 5000);
        w.index.Remove(id);
        removed.insert(id);
    }
    w.index.Remove(removed.count(7) ? 7 : 8); // twice, or once more
    removed.insert(removed.count(7) ? 7 : 8);
    w.index.Remove(9999); // never added
    EXPECT_EQ(w.index.Size(), 5000u - removed.size());
    for (const std::string& k : w.keys)
        ExpectPages(w.index, Naive(w.names, removed, k), k);

    // Names added afterwards merge the runs that hold the removed ones.
    w.names.resize(6001);
    for (int32_t id = 5001; id <= 6000; ++id) {
        w.names[static_cast<size_t>(id)] = "词友" + std::to_string(id);
        w.index.Add(id, w.names[static_cast<size_t>(id)]);
        if (id % 97 == 0) {
            w.index.Remove(id);
            removed.insert(id);
        }
    }
    for (const std::string& k : w.keys)
        ExpectPages(w.index, Naive(w.names, removed, k), k);
}

TEST(NameIndex, APageCostsTheSameHoweverManyNamesMatch)
{
    // Entries read for the first page of a keyword in every name, and of one in a few names, as the
    // names grow from a thousand to a hundred thousand: the page's length bounds them, the matches
    // do not. "1" is in most names, many of them more than once.
    for (int32_t n : {1000, 100000}) {
        NameIndex index;
        std::vector<std::pair<int32_t, std::string>> batch;
        for (int32_t id = 1; id <= n; ++id) {
            std::string name = "词友" + std::to_string(id);
            if (id % 2)
                index.Add(id, name);
            else
                batch.emplace_back(id, name);
        }
        index.AddMany(batch);
        for (const char* key : {"词友", "1", "词友1"}) {
            auto found = index.Find(key, 0, 20);
            ASSERT_EQ(found.ids.size(), 20u) << key;
            // A name holds "1" at most six times, so reading each sighting is at most 6 a name.
            EXPECT_LE(found.visited, 6u * 20u) << key << " among " << n;
            auto deeper = index.Find(key, 40, 20);
            EXPECT_LE(deeper.visited, 6u * 60u) << key << " among " << n;
        }
        EXPECT_EQ(index.Find("词友", 0, 20).total, static_cast<size_t>(n));
        EXPECT_EQ(index.Find("词友", 0, 20).visited, 20u) << "every name holds it once";
    }
}

TEST(NameIndex, ManyNamesAtOnceFindWhatTheSameNamesOneByOneFind)
{
    // Enough names at once for the start's way (sorted by their bytes, in pieces side by side),
    // against the same names added one at a time (compared and merged run by run).
    std::mt19937 rng(17);
    const char* const pieces[] = {"词友", "文", "字", "a", "aa", "1", "12", "0", "市", "aaaaaaaa", "文字文字"};
    std::vector<std::pair<int32_t, std::string>> names;
    for (int32_t id = 1; id <= 130000; ++id) {
        std::string n = id % 2 ? "词友" + std::to_string(id) : "";
        for (int p = 0, parts = 1 + static_cast<int>(rng() % 4); p < parts; ++p)
            n += pieces[rng() % std::size(pieces)];
        names.emplace_back(id, n);
    }
    NameIndex atOnce, oneByOne;
    for (const auto& [id, n] : names)
        oneByOne.Add(id, n);
    std::shuffle(names.begin(), names.end(), rng); // a batch comes in no particular order
    atOnce.AddMany(names);
    for (int round = 0; round < 2; ++round) {
        for (const char* key :
             {"词友", "词友1", "1", "12", "aa", "aaaaaaaaa", "文字文", "字文字文", "0", "市", "7777", "不在"})
            for (size_t from : {size_t{0}, size_t{500}, size_t{64000}}) {
                auto a = atOnce.Find(key, from, 50), b = oneByOne.Find(key, from, 50);
                EXPECT_EQ(a.ids, b.ids) << key << " from " << from << (round ? " after removals" : "");
                EXPECT_EQ(a.total, b.total) << key << (round ? " after removals" : "");
            }
        // A removal finds each of the name's suffixes by its place in the order.
        for (int32_t id = 1; id <= 130000; id += 7) {
            atOnce.Remove(id);
            oneByOne.Remove(id);
        }
        ASSERT_EQ(atOnce.Size(), oneByOne.Size());
    }
}
