#pragma once

#include <cstdint>
#include <string>

// Rows of the game's tables, the same shape in memory and in zishi.db.
namespace Model {
// Word status as the client reads it; 0, 2 and 6 never appear on a board.
enum StockStatus : int32_t {
    Reviewing = 0,
    Collecting = 1,
    Failed = 2,
    Preparing = 3,
    Listed = 4,
    Issuing = 5,
    Rejected = 6
};

// The boards a client asks for by number: words raising funds, preparing, and listed (an
// additional issue trades on the listed board).
enum Board : int32_t { CollectingBoard = 1, PreparingBoard = 3, ListedBoard = 4 };

inline bool OnBoard(int32_t status, int32_t board)
{
    switch (board) {
    case CollectingBoard:
        return status == Collecting;
    case PreparingBoard:
        return status == Preparing;
    case ListedBoard:
        return status == Listed || status == Issuing;
    default:
        return false;
    }
}

enum OrderStatus : int32_t { Open = 0, PartlyFilled = 1, Filled = 2, Cancelled = 3, Expired = 4 };

enum ClaimState : int32_t { ClaimWaiting = 0, ClaimDelivered = 1, ClaimRefunded = 2 };

constexpr int32_t BonusTradeFee = 1;

struct Account
{
    int32_t id = 0;
    std::string phone;
    std::string name;
    int64_t balance = 0;
    int64_t lastAdMs = 0; // 0: never watched
    int64_t lastCreateDay = INT64_MIN;
    int64_t createdMs = 0;
};

struct Topic
{
    int32_t id = 0;
    std::string name;
    int32_t parentId = 0;
    int32_t status = 1;
};

struct Stock
{
    int32_t id = 0;
    std::string name;
    int32_t ownerId = 0;
    int32_t topicId = 0;
    std::string title;
    std::string description;
    int32_t status = Reviewing;
    int64_t createdMs = 0;
    int64_t phaseMs = 0;    // when the current phase began
    int64_t price = 0;      // last trade price once listed, the claim price before
    int64_t prevClose = 0;  // price at the start of the game day; the day's limits derive from it
    int64_t issued = 0;     // shares delivered, held by players
    int64_t subscribed = 0; // shares subscribed in the current issue, not yet delivered
    int64_t issueSize = 0;  // shares on offer in the current additional issue
    int32_t issueRound = 0; // 0: the first issue, then one per additional issue
    int64_t issueBase = 0;  // price of the last issue; an additional issue opens at a multiple of it
};

struct Holding
{
    int32_t accountId = 0;
    int32_t stockId = 0;
    int64_t free = 0;
    int64_t locked = 0; // held by open sell orders
    int64_t cost = 0;   // money paid for free + locked, fees included (moving average on sales)
};

struct Order
{
    int64_t id = 0;
    int32_t accountId = 0;
    int32_t stockId = 0;
    int32_t type = 0; // 1 buy, 0 sell
    int64_t price = 0;
    int64_t amount = 0;
    int64_t filled = 0;
    int64_t traded = 0; // money of the fills so far
    int64_t locked = 0; // money still held for a buy order
    int32_t status = Open;
    int64_t day = 0;
    int64_t timeMs = 0;
};

struct Claim
{
    int64_t id = 0;
    int32_t accountId = 0;
    int32_t stockId = 0;
    int32_t phase = 0; // the word's status when subscribed: 1, 3 or 5
    int32_t round = 0;
    int64_t price = 0;
    int64_t amount = 0;
    int32_t state = ClaimWaiting;
    int64_t timeMs = 0;
};

struct Bonus
{
    int64_t id = 0;
    int32_t accountId = 0;
    int32_t stockId = 0;
    int32_t type = BonusTradeFee;
    int64_t value = 0;
    int64_t timeMs = 0;
};

struct PricePoint
{
    int64_t bucket = 0;
    int64_t timeMs = 0;
    int64_t price = 0;
};

// One game day of one word's trades.
struct Candle
{
    int32_t stockId = 0;
    int64_t day = 0;
    int64_t open = 0;
    int64_t high = 0;
    int64_t low = 0;
    int64_t close = 0;
    int64_t volume = 0;
};

// An account's assets when a game day ended.
struct AssetDay
{
    int32_t accountId = 0;
    int64_t day = 0;
    int64_t assets = 0;
    int64_t timeMs = 0;
};

struct Message
{
    int64_t id = 0;
    int32_t accountId = 0;
    std::string content;
    int64_t timeMs = 0;
};
} // namespace Model
