#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "game/GameModel.h"
#include "game/GameResults.h"

// What the boards show, as of the last refresh: each board's statistics, and its words most
// valuable first with the words of each topic and section in that same order. A refresh copies
// the words' figures out under the game's lock and builds the boards after letting go of it;
// readers take the current snapshot and page through it holding no lock of the game's, so a board
// costs the same with ten words as with ten thousand and never holds a command up.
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
    };

    struct Board
    {
        Results::BoardStatistics statistics;
        std::vector<Results::WordBrief> words; // most valuable first, ties by id
        // Positions in `words` of a topic's words; a section's list has the words of all its topics.
        std::unordered_map<int32_t, std::vector<uint32_t>> byTopic;
    };

    struct Snapshot
    {
        Board collecting, preparing, listed;
        Board none; // any other board number: no words, only the topics' open shares
        uint64_t version = UINT64_MAX;
        const Board& Of(int32_t board) const;
    };

    Boards();
    std::shared_ptr<const Snapshot> Current() const;
    // Builds every board from the words (in id order) and the topics, and makes it the current snapshot.
    void Publish(const std::vector<Word>& words, const std::vector<Model::Topic>& topics, uint64_t version);

  private:
    mutable std::mutex m_mutex; // held only to copy or swap the pointer
    std::shared_ptr<const Snapshot> m_current;
};
