// The ranking and the boards are kept up to date change by change, and the searches fetch only
// their page: each must answer exactly what a full rebuild, or a scan of every name, would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/GameWorld.h"

namespace {
std::string Line(const Results::PlayerBrief& p)
{
    return std::to_string(p.place) + " " + std::to_string(p.id) + " " + p.name + " " + std::to_string(p.assets) + " f" +
           std::to_string(p.followers);
}

std::string Line(const Results::WordBrief& w)
{
    return std::to_string(w.id) + " " + w.name + " " + std::to_string(w.price) + " " + std::to_string(w.changePercent) +
           " " + std::to_string(w.marketValue) + " s" + std::to_string(w.status) + " o" + std::to_string(w.ownerId);
}

// Everything the kept lists answer: every page of the ranking (sizes that end inside and beyond
// the published first page), every player's place, every word's holders, every board's statistics
// and every topic's words.
std::vector<std::string> Lists(Game& game, int32_t players)
{
    std::vector<std::string> out;
    for (int32_t size : {40, 99}) {
        for (int32_t page = 0;; ++page) {
            auto r = game.GetRanking(Forms::Page{page, size});
            out.push_back("ranking " + std::to_string(size) + "/" + std::to_string(page) + " of " +
                          std::to_string(r.totalPages));
            for (const auto& p : r.items)
                out.push_back(Line(p));
            if (r.items.empty())
                break;
        }
    }
    for (int32_t id = 1; id <= players; ++id)
        if (auto u = game.GetUser(1, id))
            out.push_back("user " + Line(u->player));
    // The holders of each word, which a price move reaches.
    for (const auto& v : game.Stocks())
        out.push_back("word " + std::to_string(v.id) + " held by " +
                      std::to_string(game.GetStock(0, v.id)->shareholders));
    std::vector<int32_t> topics = {-1, 0};
    for (const auto& t : game.GetAllTopicInfo())
        topics.push_back(t.id);
    for (int32_t board : {0, 1, 2, 3, 4}) {
        auto st = game.BoardStatistic(board);
        out.push_back("board " + std::to_string(board) + ": " + std::to_string(st.count) + " " +
                      std::to_string(st.shares) + " " + std::to_string(st.value));
        for (const auto& w : st.recommend)
            out.push_back("  recommend " + Line(w));
        for (const auto& f : st.topics)
            out.push_back("  topic " + std::to_string(f.topicId) + " " + std::to_string(f.diff) + " " +
                          std::to_string(f.diffPercent) + " " + std::to_string(f.marketValue) + " " +
                          std::to_string(f.collecting) + " " + std::to_string(f.preparing));
        for (int32_t topic : topics)
            for (int32_t page = 0; page < 3; ++page) {
                auto words = game.GetTopicStock(board, topic, Forms::Page{page, 2});
                if (words.items.empty() && page > 0)
                    break;
                out.push_back("  words " + std::to_string(topic) + "/" + std::to_string(page) + " of " +
                              std::to_string(words.totalPages));
                for (const auto& w : words.items)
                    out.push_back("    " + Line(w));
            }
    }
    return out;
}

// The ranking as a sort of every player's assets of the moment would make it.
std::vector<std::string> Rebuilt(Game& game, int32_t players)
{
    struct Row
    {
        int64_t assets;
        int32_t id;
    };
    std::vector<Row> rows;
    for (int32_t id = 1; id <= players; ++id)
        rows.push_back(Row{game.GetInfo(id).assets, id});
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.assets != b.assets ? a.assets > b.assets : a.id < b.id; });
    std::vector<std::string> out;
    for (size_t i = 0; i < rows.size(); ++i)
        out.push_back(std::to_string(i + 1) + " " + std::to_string(rows[i].id) + " " + std::to_string(rows[i].assets) +
                      " f" + std::to_string(game.MyFollower(rows[i].id)));
    return out;
}

std::vector<std::string> Ranked(Game& game)
{
    std::vector<std::string> out;
    for (int32_t page = 0;; ++page) {
        auto r = game.GetRanking(Forms::Page{page, 40});
        if (r.items.empty())
            return out;
        for (const auto& p : r.items)
            out.push_back(std::to_string(p.place) + " " + std::to_string(p.id) + " " + std::to_string(p.assets) + " f" +
                          std::to_string(p.followers));
    }
}

void ExpectSame(const std::vector<std::string>& kept, const std::vector<std::string>& rebuilt, const std::string& step)
{
    for (size_t i = 0; i < std::min(kept.size(), rebuilt.size()); ++i)
        if (kept[i] != rebuilt[i]) {
            ADD_FAILURE() << step << ": line " << i << " is \"" << kept[i] << "\", rebuilt \"" << rebuilt[i] << "\"";
            return;
        }
    EXPECT_EQ(kept.size(), rebuilt.size()) << step;
}
} // namespace

TEST(KeptLists, EqualAFullRebuildAfterEachChange)
{
    ServerConfig cfg = GameWorld::Defaults();
    cfg.collectTarget = 4000; // 40 holders of 100 fund a word
    cfg.firstIssueSize = 8000;
    cfg.claimLimitPerPlayer = 8000;
    GameWorld w(cfg);
    // More players than the published first page of the ranking, so deeper pages come from the kept order.
    int32_t players = 130;
    for (int i = 0; i < players; ++i)
        w.Player(i);
    std::vector<int32_t> holders;
    for (int32_t id = 11; id <= 50; ++id)
        holders.push_back(id);
    const int32_t popular = w.ListedWord(2, "热门", holders); // 40 holders of 100 shares
    const int32_t other = w.ListedWord(3, "冷门", {51, 52, 53, 54});
    const int32_t raising = w.NewWord(4, "众筹", 201);
    ASSERT_EQ(w.Order(55, popular, 1, 100, 50), 0) << "a resting buy below the market";

    struct Step
    {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"a price move of a word with many holders",
         [&] {
             ASSERT_EQ(w.Order(11, popular, 0, 108, 10), 0);
             ASSERT_EQ(w.Order(60, popular, 1, 108, 10), 0); // the buyer becomes a holder
         }},
        {"a price move that reaches the new holder",
         [&] {
             ASSERT_EQ(w.Order(12, popular, 0, 104, 5), 0);
             ASSERT_EQ(w.Order(61, popular, 1, 104, 5), 0);
         }},
        {"a holder sells out, then the price moves",
         [&] {
             ASSERT_EQ(w.Order(13, popular, 0, 109, 100), 0);
             ASSERT_EQ(w.Order(62, popular, 1, 109, 100), 0);
             ASSERT_EQ(w.Order(14, popular, 0, 101, 1), 0);
             ASSERT_EQ(w.Order(63, popular, 1, 101, 1), 0);
         }},
        {"a gift", [&] { ASSERT_EQ(w.game->GiveMoney(70, 71, 1'000'000), 0); }},
        {"a fill against a resting order", [&] { ASSERT_EQ(w.Order(16, popular, 0, 100, 20), 0); }},
        {"a partial fill, then a cancel",
         [&] {
             ASSERT_EQ(w.Order(52, other, 0, 95, 30), 0);
             ASSERT_EQ(w.Order(72, other, 1, 95, 10), 0);
             auto open = w.game->ListOrder(52, {});
             ASSERT_FALSE(open.items.empty());
             ASSERT_EQ(w.game->CancelOrder(52, open.items[0].id), 0);
         }},
        {"claims on a word raising funds",
         [&] {
             for (int32_t id = 80; id < 90; ++id)
                 ASSERT_EQ(w.Claim(id, raising, 400), 0);
         }},
        {"the word funded, its claims delivered at listing", [&] { w.Advance(cfg.preparingPeriod); }},
        {"a word moves to another topic",
         [&] {
             ASSERT_EQ(w.game->EditStock(3, Forms::Word{other, "", 202, "标题", "描述"}), 0);
         }},
        {"a follow", [&] { ASSERT_EQ(w.game->Follow(90, 91), 0); }},
        {"new accounts",
         [&] {
             for (int i = 0; i < 5; ++i)
                 w.Player(200 + i);
             players += 5;
         }},
        {"a word that fails to raise funds",
         [&] {
             int32_t failing = w.NewWord(5, "失败", 102);
             ASSERT_EQ(w.Claim(92, failing, 100), 0);
             w.Advance(std::chrono::hours(24 * cfg.collectDays));
         }},
        {"a day's end, with an order expiring",
         [&] {
             ASSERT_EQ(w.Order(93, popular, 1, 95, 10), 0);
             w.NextDay();
         }},
        {"trading on the new day",
         [&] {
             ASSERT_EQ(w.Order(15, popular, 0, 99, 10), 0);
             ASSERT_EQ(w.Order(94, popular, 1, 99, 10), 0);
         }},
    };
    for (const Step& step : steps) {
        step.change();
        if (testing::Test::HasFatalFailure())
            return;
        w.Advance(std::chrono::milliseconds(0)); // the ticker's refresh
        ExpectSame(Ranked(*w.game), Rebuilt(*w.game, players), step.what);
        std::vector<std::string> kept = Lists(*w.game, players);
        w.Open(); // a restart builds every list from the stored world
        ExpectSame(kept, Lists(*w.game, players), std::string(step.what) + ", against a restart");
    }
    EXPECT_EQ(w.game->Audit(), "");
}

TEST(KeptLists, SearchPagesAreThoseOfTheWholeListForATableOfKeywords)
{
    GameWorld w;
    const int32_t players = 240;
    for (int i = 0; i < players; ++i)
        w.Player(i);
    struct Made
    {
        int32_t id;
        std::string name;
    };
    std::vector<Made> words;
    const char* const names[] = {"一", "一二", "二一", "一一一", "字", "字市", "市字", "词", "12", "121"};
    for (size_t i = 0; i < std::size(names); ++i)
        words.push_back(Made{w.NewWord(static_cast<int32_t>(i) + 1, names[i]), names[i]});
    // Words no search finds: one rejected, one failed, one still under review.
    ASSERT_EQ(w.game->CreateStock(20, Forms::Word{0, "禁词一", 101, "标题", "描述"}), 0);
    w.Advance(w.Config().reviewDelay);
    int32_t failed = w.NewWord(21, "一败");
    w.Advance(std::chrono::hours(24 * w.Config().collectDays));
    ASSERT_EQ(w.Status(failed), 2);
    ASSERT_EQ(w.game->CreateStock(22, Forms::Word{0, "一审", 101, "标题", "描述"}), 0);
    int32_t listed = w.ListedWord(23, "上市一", {30, 31, 32, 33, 34, 35, 36, 37, 38, 39});

    // The whole list a search pages through: every visible name with the keyword, and the id it spells.
    // A keyword longer than any name, or starting inside a character, finds nothing.
    auto searchable = [](const std::string& key) {
        return !key.empty() && key.size() <= 64 && (static_cast<unsigned char>(key[0]) & 0xC0) != 0x80;
    };
    auto users = [&](const std::string& key) {
        std::vector<int32_t> ids;
        if (!searchable(key))
            return ids;
        for (int32_t id = 1; id <= players; ++id)
            if (("词友" + std::to_string(id)).find(key) != std::string::npos ||
                (key.find_first_not_of("0123456789") == std::string::npos && std::stoll(key) == id))
                ids.push_back(id);
        return ids;
    };
    auto stocks = [&](const std::string& key) {
        std::vector<int32_t> ids;
        if (!searchable(key))
            return ids;
        for (const auto& v : w.game->Stocks()) {
            std::string name = w.Detail(0, v.id).name;
            bool visible = v.status == 1 || v.status == 3 || v.status == 4 || v.status == 5;
            bool byId =
                key.find_first_not_of("0123456789") == std::string::npos && key.size() <= 10 && std::stoll(key) == v.id;
            if (visible && (name.find(key) != std::string::npos || byId))
                ids.push_back(v.id);
        }
        return ids;
    };
    auto expectPages = [&](const std::string& key, const std::vector<int32_t>& all, auto search,
                           const std::string& where) {
        struct Page
        {
            int32_t page, size;
        } pages[] = {{0, 0}, {0, 7}, {1, 7}, {3, 7}, {1, 0}, {2, 99}, {-1, 5}, {100000, 20}};
        for (auto p : pages) {
            auto out = search(key, Forms::Page{p.page, p.size});
            int32_t size = p.size <= 0 ? 99 : p.size;
            int64_t from = static_cast<int64_t>(std::max(0, p.page)) * size;
            std::vector<int32_t> expected, got;
            for (int64_t i = from; i < static_cast<int64_t>(all.size()) && i < from + size; ++i)
                expected.push_back(all[static_cast<size_t>(i)]);
            for (const auto& item : out.items)
                got.push_back(item.id);
            EXPECT_EQ(got, expected) << where << " \"" << key << "\" page " << p.page << "/" << p.size;
            EXPECT_EQ(out.totalPages, static_cast<int32_t>((all.size() + size - 1) / size)) << where << " " << key;
            EXPECT_EQ(out.page, std::max(0, p.page));
        }
    };
    const std::vector<std::string> keys = {"词友",
                                           "词友1",
                                           "1",
                                           "2",
                                           "12",
                                           "000012",
                                           "0",
                                           "240",
                                           "241",
                                           "一",
                                           "一一",
                                           "字",
                                           "市",
                                           "词",
                                           "败",
                                           "审",
                                           "禁",
                                           std::to_string(listed),
                                           std::to_string(failed),
                                           "000000" + std::to_string(words[4].id),
                                           "",
                                           std::string(65, '1'),
                                           "\xE4\xB8",
                                           "\xB8\x80"};
    for (int round = 0; round < 2; ++round) {
        const std::string where = round ? "after a restart" : "live";
        for (const std::string& key : keys) {
            expectPages(
                key, users(key), [&](auto& k, auto p) { return w.game->SearchUser(k, p); }, where + " user");
            expectPages(
                key, stocks(key), [&](auto& k, auto p) { return w.game->SearchStock(k, p); }, where + " stock");
        }
        w.Open();
    }
    auto one = w.game->SearchUser("词友7", {});
    ASSERT_FALSE(one.items.empty());
    EXPECT_EQ(one.items[0].name, "词友7");
    EXPECT_EQ(one.items[0].place, w.game->GetUser(1, 7)->player.place) << "a found player shows their place";
}
