#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "game/RankIndex.h"

namespace {
struct Before
{
    bool operator()(const RankIndex::Entry& a, const RankIndex::Entry& b) const { return RankIndex::Before(a, b); }
};
using Sorted = std::set<RankIndex::Entry, Before>;

std::vector<RankIndex::Entry> Slice(const Sorted& all, size_t from, size_t count)
{
    std::vector<RankIndex::Entry> out;
    auto it = all.begin();
    std::advance(it, std::min(from, all.size()));
    for (; it != all.end() && out.size() < count; ++it)
        out.push_back(*it);
    return out;
}

void ExpectSame(const RankIndex& index, const Sorted& all, std::mt19937& rng, const char* when)
{
    ASSERT_EQ(index.Size(), all.size()) << when;
    EXPECT_TRUE(index.Range(0, all.size() + 1) == Slice(all, 0, all.size())) << when << ": the whole order";
    for (int i = 0; i < 50; ++i) {
        size_t from = all.empty() ? 0 : rng() % (all.size() + 3);
        EXPECT_TRUE(index.Range(from, 7) == Slice(all, from, 7)) << when << " from " << from;
        // The place of an entry that is there, and of one that is not.
        RankIndex::Entry probe{static_cast<int64_t>(rng() % 2000), static_cast<int32_t>(rng() % 40000)};
        EXPECT_EQ(index.RankOf(probe), static_cast<size_t>(std::distance(all.begin(), all.lower_bound(probe)))) << when;
        if (!all.empty()) {
            auto it = all.begin();
            std::advance(it, rng() % all.size());
            EXPECT_EQ(index.RankOf(*it), static_cast<size_t>(std::distance(all.begin(), it))) << when;
        }
    }
}
} // namespace

// Enough entries for many blocks, moved, taken out and put back at random, with many equal scores
// (ties go by id), against a sorted set.
TEST(RankIndex, KeepsTheOrderASortWouldGiveThroughInsertsMovesAndErasures)
{
    std::mt19937 rng(23);
    RankIndex index;
    Sorted all;
    std::vector<int64_t> score(40000, -1); // by id, -1 while not in
    auto scoreOf = [&] { return static_cast<int64_t>(rng() % 2000); };

    std::vector<RankIndex::Entry> first;
    for (int32_t id = 0; id < 20000; ++id) {
        score[static_cast<size_t>(id)] = scoreOf();
        first.push_back({score[static_cast<size_t>(id)], id});
        all.insert(first.back());
    }
    std::shuffle(first.begin(), first.end(), rng);
    index.Assign(first);
    ExpectSame(index, all, rng, "assigned");

    for (int step = 0; step < 60000; ++step) {
        auto id = static_cast<int32_t>(rng() % score.size());
        int64_t& s = score[static_cast<size_t>(id)];
        int kind = static_cast<int>(rng() % 10);
        if (s < 0) {
            s = scoreOf();
            index.Insert({s, id});
            all.insert({s, id});
        } else if (kind < 7) {
            // Mostly small moves, which stay in their block, and now and then a long one.
            int64_t next = kind < 5 ? std::max<int64_t>(0, s + static_cast<int64_t>(rng() % 5) - 2) : scoreOf();
            index.Move({s, id}, {next, id});
            all.erase({s, id});
            all.insert({next, id});
            s = next;
        } else {
            EXPECT_TRUE(index.Erase({s, id}));
            all.erase({s, id});
            s = -1;
        }
        if (step % 20000 == 19999)
            ExpectSame(index, all, rng, "after changes");
    }
    EXPECT_FALSE(index.Erase({5000, 1})) << "a score nobody has";

    // Emptied one by one, through the merging of shrinking blocks, then filled again.
    for (int32_t id = 0; id < static_cast<int32_t>(score.size()); ++id)
        if (score[static_cast<size_t>(id)] >= 0) {
            EXPECT_TRUE(index.Erase({score[static_cast<size_t>(id)], id}));
            all.erase({score[static_cast<size_t>(id)], id});
            if (id % 9000 == 0)
                ExpectSame(index, all, rng, "while emptying");
        }
    ExpectSame(index, all, rng, "empty");
    for (int32_t id = 0; id < 3000; ++id) {
        index.Insert({id % 3, id});
        all.insert({id % 3, id});
    }
    ExpectSame(index, all, rng, "refilled");
}
