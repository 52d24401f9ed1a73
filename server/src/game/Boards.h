#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/GameModel.h"
#include "game/GameResults.h"
#include "game/RankIndex.h"

// What the boards show, as of the last refresh: each board's statistics, and its words most
// valuable first with the words of each topic and section in that same order. The ticker hands in
// only the words whose figures moved since the last refresh; each leaves its old places and sums
// and takes its new ones, so a refresh costs what changed, not how many words there are. The
// statistics are published as a snapshot read with no lock at all; the word lists are paged from
// the kept order under this object's own lock, never the game's.
class Boards
{
  public:
    // One word's figures, as the refresh copies them.
    struct Word
    {
        Results::WordBrief brief;
        int32_t topicId = 0;
        int64_t prevClose = 0;
        int64_t issued = 0;
        int64_t subscribed = 0;
        int64_t restClaim = 0; // shares still open for subscription
        int64_t turnover = 0;  // money traded in the current game day
    };

    // The listed board at a glance: its biggest gainers and losers of the day, the words most
    // traded by money, and how many rose, fell or stayed.
    struct Mover
    {
        Results::WordBrief brief;
        int64_t turnover = 0;
    };
    struct Overview
    {
        static constexpr size_t Size = 10;
        std::vector<Mover> gainers, losers, turnover;
        int32_t rising = 0, falling = 0, flat = 0;
    };

    struct Snapshot
    {
        Results::BoardStatistics collecting, preparing, listed;
        Results::BoardStatistics none; // any other board number: no words, only the topics' open shares
        Overview overview;
        const Results::BoardStatistics& Of(int32_t board) const;
    };

    Boards();
    std::shared_ptr<const Snapshot> Current() const;
    // The words that changed (on a board) and those that left every board. With `topics`, the
    // topics changed too and every list and sum is made again from the words.
    void Update(const std::vector<Word>& changed, const std::vector<int32_t>& gone,
                const std::vector<Model::Topic>* topics = nullptr);
    // A board's words of one topic (a section: all its topics; -1: every word on the board), most
    // valuable first, from the from-th on, and how many there are.
    std::pair<std::vector<Results::WordBrief>, size_t> Page(int32_t board, int32_t topic, size_t from,
                                                            size_t count) const;

  private:
    struct TopicSums
    {
        __int128 value = 0, diff = 0, prevValue = 0;
    };
    struct Open
    {
        int64_t collecting = 0, preparing = 0;
    };
    struct Board
    {
        explicit Board(int32_t n) : number(n) {}
        int32_t number;
        RankIndex words;                              // by market value
        std::unordered_map<int32_t, RankIndex> lists; // a topic's or a section's words
        int32_t count = 0;
        int64_t shares = 0;
        __int128 value = 0;
        std::map<int32_t, TopicSums> topics; // second-level topics
        // The listed board only: by the day's change up and down, and by the day's turnover.
        RankIndex gainers, losers, turnover;
        int32_t rising = 0, falling = 0, flat = 0;
    };

    Board* BoardOf(int32_t status);
    const Board* Numbered(int32_t board) const;
    // The lists a word of this topic is on: its topic, and the topic's section.
    std::vector<int32_t> ListsOf(int32_t topicId) const;
    // Adds the word's share of every figure (sign 1) or takes it away (-1): the one place a sum
    // over words is kept, so a new figure is kept by adding its share here.
    void Count(const Word& w, int sign);
    void Place(const Word& w);
    void Unplace(const Word& w);
    void Regroup();
    Results::BoardStatistics StatisticsOf(const Board* b) const;
    Overview OverviewOf(const Board& b) const;
    void Publish();

    mutable std::shared_mutex m_mutex; // everything below
    Board m_collecting{Model::CollectingBoard}, m_preparing{Model::PreparingBoard}, m_listed{Model::ListedBoard};
    std::map<int32_t, Model::Topic> m_topics;
    std::map<int32_t, Open> m_open;           // per second-level topic, shares open on its words
    std::vector<std::optional<Word>> m_words; // by id: the words on a board

    mutable std::mutex m_snapshotMutex; // held only to copy or swap the pointer
    std::shared_ptr<const Snapshot> m_current;
};
