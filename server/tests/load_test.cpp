#include <gtest/gtest.h>

#include <sstream>

#include "game/SideBySide.h"
#include "support/GameWorld.h"

namespace {
// A restart cut into pieces as a million players are: every piece of every job smaller than the
// world, an odd number of them so the cuts fall mid-way through runs of names and holdings.
class CutSmall
{
  public:
    CutSmall()
    {
        SideBySide::SmallestJob = 1;
        SideBySide::PiecesWanted = 5;
    }
    ~CutSmall()
    {
        SideBySide::SmallestJob = m_smallest;
        SideBySide::PiecesWanted = m_pieces;
    }

  private:
    size_t m_smallest = SideBySide::SmallestJob.load(), m_pieces = SideBySide::PiecesWanted.load();
};

std::string Players(const Results::Paged<Results::PlayerBrief>& page)
{
    std::ostringstream out;
    out << page.totalPages << ":";
    for (const auto& p : page.items)
        out << " " << p.id << "/" << p.name << "/" << p.assets << "/" << p.place << "/" << p.followers;
    return out.str();
}

std::string Words(const Results::Paged<Results::WordBrief>& page)
{
    std::ostringstream out;
    out << page.totalPages << ":";
    for (const auto& w : page.items)
        out << " " << w.id << "/" << w.name << "/" << w.price << "/" << w.status;
    return out.str();
}

// Everything the load indexes, as the players reach it: each account by id and by phone, the
// ranking page by page, the names of players and words by keyword, and each word's holders.
std::string Indexes(GameWorld& w, const std::vector<std::string>& phones, const std::vector<int32_t>& words)
{
    Game& g = *w.game;
    std::ostringstream out;
    for (const std::string& phone : phones) {
        int32_t id = g.SignIn(phone);
        out << phone << " -> " << id;
        if (auto user = g.GetUser(0, id))
            out << " " << user->player.name << " " << user->player.assets << " " << user->player.place;
        Results::AccountInfo info = g.GetInfo(id);
        out << " " << info.balance;
        for (const auto& h : info.largestHoldings)
            out << " " << h.stockName << "x" << h.amount;
        out << "\n";
    }
    for (int32_t page = 0; page < 4; ++page)
        out << "ranking " << page << " " << Players(g.GetRanking(Forms::Page{page, 10})) << "\n";
    for (const char* key : {"词友", "1", "2", "3", "7", "17", "词友4", "友1", "0"})
        for (int32_t page = 0; page < 3; ++page)
            out << "user " << key << " " << page << " " << Players(g.SearchUser(key, Forms::Page{page, 7})) << "\n";
    for (const char* key : {"字", "甲", "字乙", "丙丁"})
        out << "word " << key << " " << Words(g.SearchStock(key, {})) << "\n";
    for (int32_t id : words)
        out << "holders of " << id << " " << w.Detail(0, id).shareholders << "\n";
    return out.str();
}
} // namespace

TEST(Load, PiecesOfARestartAddUpToTheWholeWorld)
{
    ServerConfig cfg = GameWorld::Defaults();
    cfg.collectTarget = 1200;
    GameWorld w(cfg);
    std::vector<std::string> phones;
    std::vector<int32_t> players;
    for (int i = 0; i < 47; ++i) {
        phones.push_back("1380000" + std::to_string(1000 + i));
        players.push_back(w.game->SignIn(phones.back()));
    }
    // Holders spread over the whole range of ids, the last account among them, so a piece lost at
    // either end or in the middle shows in a word's holders and the holders' assets.
    std::vector<int32_t> words;
    const char* names[] = {"字甲", "字乙", "丙丁字", "甲乙丙"};
    const size_t holdersOf[] = {12, 10, 8, 6}; // each a divisor of the target, so every word is funded
    for (size_t k = 0; k < std::size(names); ++k) {
        std::vector<int32_t> holders;
        const size_t step = (players.size() - 1 - k) / (holdersOf[k] - 1);
        for (size_t i = 0; i + 1 < holdersOf[k]; ++i)
            holders.push_back(players[k + i * step]);
        holders.push_back(players.back());
        words.push_back(w.ListedWord(players[k], names[k], holders));
    }
    words.push_back(w.NewWord(players[5], "字戊")); // still raising funds, not listed
    // A trade and a follow, so that the ranking is not the order of the ids.
    ASSERT_EQ(w.Order(players[0], words[0], 0, 105, 50), 0);
    ASSERT_EQ(w.Order(players[20], words[0], 1, 108, 80), 0);
    ASSERT_EQ(w.game->Follow(players[7], players[40]), 0);
    w.Advance(std::chrono::seconds(5));

    w.Open();
    ASSERT_EQ(w.game->Audit(), "");
    const std::string whole = Indexes(w, phones, words);
    {
        CutSmall cut;
        w.Open();
        EXPECT_EQ(w.game->Audit(), "");
        EXPECT_EQ(Indexes(w, phones, words), whole);
    }
    // Nothing signed in anew: every phone was found again, so the accounts are the same as before.
    EXPECT_EQ(w.game->SignIn("13800009999"), players.back() + 1);
}
