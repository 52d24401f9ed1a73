#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/GameModel.h"

// What the game's public methods take and give: plain values in the game's own units (money in
// thousandths, percentages in hundredths of a percent), so the rules never depend on the wire. The
// RPC layer turns requests into these forms and these results into its replies.

namespace Forms {
// A page of a list: page from 0; a size of 0 or less asks for the largest page.
struct Page
{
    int32_t page = 0;
    int32_t size = 0;
};

struct Order
{
    int32_t stockId = 0;
    int32_t type = 0; // 1 buy, 0 sell
    int64_t price = 0;
    int64_t amount = 0;
};

struct Claim
{
    int32_t stockId = 0;
    int64_t price = 0; // the most the player pays a share
    int64_t amount = 0;
};

// A new word (id unused) or the edit of one (the name unused).
struct Word
{
    int32_t id = 0;
    std::string name;
    int32_t topicId = 0;
    std::string title;
    std::string description;
};
} // namespace Forms

namespace Results {
template <typename T> struct Paged
{
    int32_t page = 0;
    int32_t totalPages = 0;
    std::vector<T> items;
};

struct WordBrief
{
    int32_t id = 0;
    std::string name;
    int64_t price = 0;
    int32_t changePercent = 0; // against the previous close
    int64_t marketValue = 0;
    int32_t status = 0;
    int32_t ownerId = 0;
};

struct PlayerBrief
{
    int32_t id = 0;
    std::string name;
    int64_t assets = 0;
    int32_t place = 0; // in the ranking snapshot, 0 for a player newer than it
    int32_t followers = 0;
};

struct PlayerDetail
{
    PlayerBrief player;
    bool followedByMe = false;
};

struct HoldingLine
{
    std::string stockName;
    int64_t price = 0;
    int64_t amount = 0;
    int64_t value = 0;
};

struct AccountInfo
{
    int32_t id = 0;
    std::string phone;
    std::string name;
    int64_t assets = 0;
    int64_t balance = 0;
    int64_t pendingBalance = 0; // held by open buy orders and waiting claims
    std::vector<HoldingLine> largestHoldings;
    std::vector<int32_t> preferredTopics;
    bool canWatchAd = false;
};

struct ClaimRow
{
    int32_t state = Model::ClaimWaiting;
    std::string stockName;
    int64_t price = 0;
    int64_t amount = 0;
    int64_t value = 0;
    int64_t timeMs = 0;
};

struct BonusRow
{
    int32_t type = Model::BonusTradeFee;
    std::string stockName;
    int64_t value = 0;
    int64_t timeMs = 0;
};

struct OrderRow
{
    int64_t id = 0;
    int32_t type = 0;
    int32_t ownerId = 0;
    std::string stockName;
    int64_t amount = 0;
    int64_t price = 0;
    int64_t totalMoney = 0; // price x amount
    int32_t status = Model::Open;
};

// A player of a ranking by growth: the place from 1 (0 for a player not ranked yet), the assets and
// what they were when the period began, so the growth is assets - base.
struct RankedPlayer
{
    int32_t place = 0;
    int32_t id = 0;
    std::string name;
    int64_t assets = 0;
    int64_t base = 0;
};

// The best players by growth over a period, the player asking among them or not, how many are
// ranked, and the game day the period began (0 for all time).
struct Rankings
{
    std::vector<RankedPlayer> top;
    RankedPlayer me;
    int32_t total = 0;
    int64_t fromDay = 0;
};

// One message of a player's list, newest first: `message` is empty when the page is past the end.
struct MessagePage
{
    int32_t page = 0;
    int32_t total = 0;
    std::optional<Model::Message> message;
};

struct Inbox
{
    std::vector<Model::Message> messages; // newest first
    int32_t total = 0;
};

struct PriceLevel
{
    int64_t price = 0;
    int64_t amount = 0;
};

struct WordDetail
{
    int32_t id = 0;
    std::string code; // the id in six digits
    std::string name;
    std::string title;
    std::string description;
    int32_t topicId = 0;
    int32_t status = 0;
    int32_t ownerId = 0;
    std::string ownerName;
    int64_t shares = 0;           // delivered and subscribed
    int64_t collectingShares = 0; // subscribed towards the crowd-funding target
    int64_t preparingShares = 0;  // subscribed beyond it while preparing
    int64_t circulating = 0;      // delivered
    int64_t circulatingLimit = 0;
    int64_t price = 0;
    int64_t change = 0;
    int32_t changePercent = 0;
    int64_t marketValue = 0;
    int32_t watchers = 0;
    int32_t shareholders = 0;
    // As the asking player sees it.
    bool watching = false;
    int64_t myShares = 0;
    int64_t canClaim = 0;
    int64_t upLimit = 0;
    int64_t downLimit = 0;
    int64_t restClaim = 0;
    std::vector<Model::PricePoint> prices; // oldest first
    std::vector<PriceLevel> bids;          // best first
    std::vector<PriceLevel> asks;
};

struct TopicFigures
{
    int32_t topicId = 0;
    int64_t diff = 0;        // market value against the previous close (listed board)
    int64_t diffPercent = 0; // hundredths of a percent
    int64_t marketValue = 0;
    int64_t collecting = 0; // shares still open on the topic's raising words
    int64_t preparing = 0;  // and on its preparing words
};

struct BoardStatistics
{
    int32_t count = 0;
    int64_t shares = 0;
    int64_t value = 0;
    std::vector<WordBrief> recommend; // the most valuable, at most five
    std::vector<TopicFigures> topics; // every second-level topic, in the board's order
};
} // namespace Results
