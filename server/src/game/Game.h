#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "ServerConfig.h"
#include "game/Boards.h"
#include "game/Committer.h"
#include "game/DirtyIds.h"
#include "game/FlatMap.h"
#include "game/GameClock.h"
#include "game/GameLock.h"
#include "game/GameModel.h"
#include "game/GameResults.h"
#include "game/IdMap.h"
#include "game/LiveHub.h"
#include "game/NameIndex.h"
#include "game/OrderBook.h"
#include "game/Ranking.h"
#include "game/ShortHistory.h"
#include "game/Store.h"

// Every rule of the market, over the whole state held in memory and written through to zishi.db.
// Commands take the write lock, change memory, queue their writes and return only once those writes are
// committed; queries take the read lock and never touch the disk. Players and the demo bots both come
// through here, so a bot can do nothing a player could not.
class Game
{
  public:
    Game(const ServerConfig& config, const std::string& dbPath, GameClock::NowFn now = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The hot commands also come without a waiting thread: done gets the result once the
    // command's writes are committed (on the committer's thread, or at once when nothing is
    // pending), and must be quick. Every command the protocol has comes in both forms.
    using Done = std::function<void(int32_t result)>;

    // The account of this phone number, created with the starting grant on first sign-in; 0 on failure.
    int32_t SignIn(const std::string& phone);
    void SignIn(const std::string& phone, Done done);
    bool AccountExists(int32_t accountId) const;
    bool StockExists(int32_t stockId) const;
    // The player who created the word; nullopt for an unknown word.
    std::optional<int32_t> OwnerOf(int32_t stockId) const;

    // Account
    Results::AccountInfo GetInfo(int32_t me) const;
    int32_t VerifyReward(int32_t me);
    void VerifyReward(int32_t me, Done done);
    int32_t DoWatch(int32_t me, int32_t stockId);
    void DoWatch(int32_t me, int32_t stockId, Done done);
    int32_t UnWatch(int32_t me, int32_t stockId);
    void UnWatch(int32_t me, int32_t stockId, Done done);
    Results::Paged<Results::WordBrief> MyWatch(int32_t me, Forms::Page page) const;
    Results::Paged<Results::WordBrief> MyHolding(int32_t me, Forms::Page page) const;
    Results::Paged<Results::ClaimRow> MyClaim(int32_t me, Forms::Page page) const; // newest first
    Results::Paged<Results::BonusRow> MyBonus(int32_t me, Forms::Page page) const; // newest first
    Results::Paged<Results::PlayerBrief> SearchUser(const std::string& keyword, Forms::Page page) const;
    Results::Paged<Results::PlayerBrief> GetRanking(Forms::Page page) const;
    int32_t Follow(int32_t me, int32_t target);
    void Follow(int32_t me, int32_t target, Done done);
    int32_t UnFollow(int32_t me, int32_t target);
    void UnFollow(int32_t me, int32_t target, Done done);
    // The players `me` follows, all on one page.
    Results::Paged<Results::PlayerBrief> MyFollowee(int32_t me) const;
    int32_t MyFollower(int32_t me) const;
    int32_t GiveMoney(int32_t me, int32_t target, int64_t amount);
    void GiveMoney(int32_t me, int32_t target, int64_t amount, Done done);
    // The page-th newest message, one a page.
    Results::MessagePage GetMessages(int32_t me, int32_t page) const;
    std::optional<Results::PlayerDetail> GetUser(int32_t me, int32_t target) const;

    // Stock
    std::optional<Results::WordDetail> GetStock(int32_t me, int32_t stockId) const;
    Results::Paged<Results::WordBrief> SearchStock(const std::string& keyword, Forms::Page page) const;
    int32_t CreateStock(int32_t me, const Forms::Word& form);
    void CreateStock(int32_t me, const Forms::Word& form, Done done);
    int32_t EditStock(int32_t me, const Forms::Word& form);
    void EditStock(int32_t me, const Forms::Word& form, Done done);
    int32_t ClaimStock(int32_t me, const Forms::Claim& form);
    void ClaimStock(int32_t me, const Forms::Claim& form, Done done);

    // Topic: both read the boards' snapshot, as of the last refresh.
    Results::BoardStatistics BoardStatistic(int32_t board) const;
    // The board's words of a topic (a section: all its topics; -1: every topic), most valuable first.
    Results::Paged<Results::WordBrief> GetTopicStock(int32_t board, int32_t topic, Forms::Page page) const;
    std::vector<Model::Topic> GetAllTopicInfo() const;

    // Order
    // The word's latest orders, newest first; nullopt for an unknown word.
    std::optional<Results::Paged<Results::OrderRow>> ListStockOrder(int32_t stockId, Forms::Page page) const;
    Results::Paged<Results::OrderRow> ListOrder(int32_t me, Forms::Page page) const;
    int32_t CreateOrder(int32_t me, const Forms::Order& form);
    void CreateOrder(int32_t me, const Forms::Order& form, Done done);

    // Beyond the game's protocol (GameExtension.cpp, cancel next to the order path); the extension's
    // service turns these into its replies.
    int32_t CancelOrder(int32_t me, int64_t orderId);
    void CancelOrder(int32_t me, int64_t orderId, Done done);
    struct Position
    {
        int32_t stockId = 0;
        std::string name;
        int64_t amount = 0;
        int64_t cost = 0;
        int64_t price = 0;
        int64_t free = 0;
    };
    std::vector<Position> Positions(int32_t me) const;
    struct OrderDetail
    {
        int64_t id = 0, timeMs = 0, filled = 0;
    };
    // Placing time and fills of the orders a list shows: a word's (stockId > 0; nullopt for no such
    // word) or the caller's own (0), newest first, at most `size` (1 to 99).
    std::optional<std::vector<OrderDetail>> OrderDetails(int32_t me, int32_t stockId, int32_t size) const;
    // The word's candles of the last `days` game days with trades, the current one included; nullopt
    // for a word that does not exist.
    std::optional<std::vector<Model::Candle>> Candles(int32_t stockId, int32_t days) const;
    // Day-end assets of the last `days` game days, then the assets now (day = the current one).
    std::vector<Model::AssetDay> AssetHistory(int32_t me, int32_t days) const;
    static constexpr int32_t MaxHistoryDays = 120;
    // The best players by growth over a period (0 all time, from the starting balance; 1 the game
    // day; 2 the game week), at most Ranking::TopSize, and the player asking; nullopt for a period
    // that is none of these. Read from the kept orders, as of the last refresh.
    std::optional<Results::Rankings> GetRankings(int32_t me, int32_t period) const;
    // The listed board at a glance, from the boards' snapshot as of the last refresh.
    Boards::Overview MarketOverview() const { return m_boards.Current()->overview; }
    // The first game day of the week `day` is in: its Monday, for days of 24 hours.
    static int64_t WeekStart(int64_t day) { return day - ((day - 4) % 7 + 7) % 7; }

    // The live side (GameLive.cpp). Every command that wrote something hands the hub what it changed
    // once its writes are committed; a stream reads here what it must read itself.
    LiveHub& Live() { return m_live; }
    std::vector<Live::Quote> LiveQuotes(const std::vector<int32_t>& words) const;
    std::optional<Live::Book> LiveBook(int32_t word) const;
    struct LiveSelf
    {
        int64_t assets = 0;
        int64_t balance = 0;
        int64_t pending = 0;
        Position position; // of the word asked for; amount 0 when none is held
        int32_t unread = 0;
        int64_t newestMessageId = 0;
        std::string newestMessage;
        std::vector<int32_t> held;
    };
    LiveSelf ReadLiveSelf(int32_t me, int32_t word, int64_t readMessageId) const;
    static constexpr size_t LiveTrades = 20;
    // A page of the player's messages, newest first: at most `limit` (1 to MaxInboxPage) after
    // passing over the `offset` newest; `total` counts them all.
    Results::Inbox Inbox(int32_t me, int32_t offset, int32_t limit) const;
    static constexpr int32_t MaxInboxPage = 50;

    // Day end, reviews and phase changes that fall due, then the ranking and the boards; called a
    // few times a second.
    void Tick();
    // Moves the accounts whose assets changed since the last refresh to their new places (the
    // holders of a word whose price moved among them) and publishes the first page. Off the request
    // path: the ticker calls it, queries only read what it keeps.
    void RefreshRanking();
    // The same for the boards: the words whose figures changed take their new places and sums.
    void RefreshBoards();

    // Seeding (demo world, first start).
    void AddTopics(const std::vector<Model::Topic>& topics);
    bool HasTopics() const;
    // A word that skips the review: for seeding the demo world only.
    int32_t SeedStock(int32_t owner, const std::string& name, int32_t topicId, const std::string& title,
                      const std::string& description);
    // Lists a preparing word now instead of after the preparing period (demo seeding).
    bool EndPreparing(int32_t stockId);
    // While on, commands return without waiting for their commit: for seeding a new world before
    // anyone is served. Turning it off waits until everything is committed.
    void SetBulk(bool on);

    // Read-only views for the bots and the tests.
    struct StockView
    {
        int32_t id = 0;
        int32_t status = 0;
        int64_t price = 0;
        int64_t upLimit = 0;
        int64_t downLimit = 0;
        int64_t claimPrice = 0;
        int64_t restClaim = 0;
    };
    std::vector<StockView> Stocks() const;
    int64_t Balance(int32_t accountId) const;
    int64_t FreeShares(int32_t accountId, int32_t stockId) const;
    std::vector<int32_t> TopicIds(bool secondLevel) const;
    int64_t Today() const;

    // Money and shares must add up: every balance, lock and pending claim plus what left the economy
    // equals what was granted, and each word's holdings equal its delivered shares. Empty when sound.
    std::string Audit() const;
    struct Totals
    {
        int64_t granted = 0;
        int64_t removed = 0;
        int64_t balances = 0;
        int64_t lockedInOrders = 0;
        int64_t pendingClaims = 0;
    };
    Totals MoneyTotals() const;
    size_t OpenOrders() const;
    uint64_t Transactions() const { return m_committer->Transactions(); }

    const GameClock& Clock() const { return m_clock; }
    const ServerConfig& Config() const { return m_config; }

  private:
    struct AccountState
    {
        Model::Account row;
        int64_t lockedOrders = 0;
        int64_t lockedClaims = 0;
        int32_t openOrders = 0;
        int32_t followers = 0;
        FlatMap<int32_t, Model::Holding> holdings;
        // What most of a million players never have. Made the first time one of them is written:
        // kept empty in every account, these were most of its memory and most of a start's page
        // faults.
        struct Extras
        {
            std::map<std::tuple<int32_t, int32_t, int32_t>, int64_t> claimed; // word, round, phase -> shares
            std::set<int32_t> watches;
            std::set<int32_t> followees;
            ShortHistory<std::shared_ptr<Model::Order>> recentOrders; // newest last
            std::vector<int64_t> claims;
            ShortHistory<Model::Bonus> bonuses; // newest last
            std::vector<Model::Message> messages;
            ShortHistory<Model::AssetDay> assetDays; // oldest first, at most MaxHistoryDays
        };
        const Extras& Extra() const { return extras ? *extras : NoExtras; }
        Extras& EnsureExtra()
        {
            if (!extras)
                extras = std::make_unique<Extras>();
            return *extras;
        }
        std::unique_ptr<Extras> extras;
        static inline const Extras NoExtras{};
    };

    struct StockState
    {
        Model::Stock row;
        OrderBook book;
        ShortHistory<Model::PricePoint> prices;
        ShortHistory<std::shared_ptr<Model::Order>> recentOrders;
        std::vector<int64_t> pendingClaims;
        ShortHistory<Model::Candle> candles; // oldest first, at most MaxHistoryDays
        ShortHistory<Live::Trade> trades;    // oldest first, at most LiveTrades, since the server started
        int64_t dayTurnover = 0;             // money traded in the current game day
        int32_t watchers = 0;
        std::vector<int32_t> holders; // accounts holding shares of it, free or in sell orders, ascending
        int64_t dueMs = NotDue;       // its entry in m_due
        // The price the ranking last counted the holders' shares at. Only the refresh reads or
        // writes it, under the shared lock, so it never meets a command or a query.
        int64_t rankedPrice = 0;
    };
    static constexpr int64_t NotDue = INT64_MIN;

    // Writes of one command, made into ops when it ends.
    class Tx;

    // Runs a command under the write lock and queues its writes: its result and the ticket to wait for.
    template <typename Fn> std::pair<int32_t, uint64_t> Apply(Fn&& fn);
    template <typename Fn> int32_t Command(Fn&& fn);
    template <typename Fn> void CommandThen(Fn&& fn, Done done);
    int32_t PlaceOrder(Tx& tx, int32_t me, const Forms::Order& form);
    int32_t Subscribe(Tx& tx, int32_t me, const Forms::Claim& form);
    int32_t Gift(Tx& tx, int32_t me, int32_t target, int64_t amount);
    int32_t SetWatch(int32_t me, int32_t stockId, bool on);
    void SetWatch(int32_t me, int32_t stockId, bool on, Done done);
    int32_t SetFollow(int32_t me, int32_t target, bool on);
    void SetFollow(int32_t me, int32_t target, bool on, Done done);
    // The synchronous form of a command that answers through Done: waits for the answer.
    static int32_t Await(const std::function<void(Done)>& start);

    // Reads the world from the store. The name and phone indexes are still being built on threads
    // of their own when it returns, each done once its future is.
    std::vector<std::future<void>> Load();
    void RollDay(Tx& tx, int64_t today);
    void ListWord(Tx& tx, StockState& s, int64_t now);
    void DeliverClaims(Tx& tx, StockState& s, int32_t round);
    void RefundClaims(Tx& tx, StockState& s);
    void ExpireOrders(Tx& tx, StockState& s);
    // Ends an open order with `status`, giving back what it holds.
    void CloseOrder(Tx& tx, StockState& s, std::unordered_map<int64_t, std::shared_ptr<Model::Order>>::iterator it,
                    int32_t status);
    void SettleFill(Tx& tx, StockState& s, Model::Order& incoming, const OrderBook::Fill& fill, int64_t now);
    // Hands the hub what the command changed, once its ticket is committed.
    void PublishLive(const Tx& tx, uint64_t ticket);
    Live::Quote QuoteOf(const StockState& s) const;
    Live::Book BookOf(const StockState& s) const;
    void RecordPrice(Tx& tx, StockState& s, int64_t price, int64_t now);
    void RecordCandle(Tx& tx, StockState& s, int64_t price, int64_t amount);
    void SnapshotAssets(Tx& tx, int64_t day, int64_t now);
    void Notify(Tx& tx, int32_t accountId, const std::string& text);
    void Remember(StockState& s, AccountState& a, const std::shared_ptr<Model::Order>& o);
    void AddShares(Tx& tx, int32_t accountId, StockState& s, int64_t amount);
    Model::Holding& HoldingOf(AccountState& a, int32_t stockId);
    // Keeps the word's holders in step with the holding: in while it has shares, out once it has none.
    static void CountHolder(StockState& s, const Model::Holding& h);

    int64_t ClaimPrice(const StockState& s) const;
    int64_t RestClaim(const StockState& s) const;
    int64_t Claimed(int32_t accountId, const StockState& s) const;
    int64_t CanClaim(int32_t accountId, const StockState& s) const;
    int64_t UpLimit(const StockState& s) const;
    int64_t DownLimit(const StockState& s) const;
    int64_t MarketValue(const StockState& s) const;
    int64_t AssetsOf(const AccountState& a) const;
    bool Visible(const StockState& s) const;
    Results::WordBrief BriefOf(const StockState& s) const;
    Results::PlayerBrief BriefOf(const AccountState& a) const;
    int32_t RankOf(int32_t accountId) const;
    // The first page of the ranking, as getRanking reads it, made from the kept order.
    void PublishTop();
    Totals TotalsLocked() const;
    void NameFreed(const Model::Stock& s);
    // When the word's current phase ends by itself (review, crowd-funding, preparing), or NotDue.
    int64_t DueOf(const Model::Stock& r) const;
    // Puts the word in m_due at the moment its phase now ends, taking out its previous entry.
    void Schedule(StockState& s);
    // Ends the phase of a word whose moment has come: the review's outcome, a failed crowd-funding
    // or the listing after preparing.
    void EndPhase(Tx& tx, StockState& s, int64_t now);

    ServerConfig m_config;
    GameClock m_clock;
    // Before the committer, whose reply thread hands it changes until the committer is gone.
    LiveHub m_live;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Committer> m_committer;

    mutable GameLock m_mutex;
    IdMap<AccountState> m_accounts;
    std::unordered_map<std::string, int32_t> m_phones;
    std::map<int32_t, Model::Topic> m_topics;
    std::vector<int32_t> m_topicOrder;
    IdMap<StockState> m_stocks;
    // The words whose phase ends by itself, by that moment (then id): the ticker takes what fell due
    // from the front instead of looking at every word, most of which are listed and never due.
    std::set<std::pair<int64_t, int32_t>> m_due;
    std::unordered_map<int64_t, std::shared_ptr<Model::Order>> m_openOrders;
    std::unordered_map<int64_t, Model::Claim> m_claims;
    int64_t m_granted = 0;
    int64_t m_removed = 0;
    int64_t m_day = 0;
    int64_t m_nextOrderId = 1, m_nextClaimId = 1, m_nextBonusId = 1, m_nextMessageId = 1;

    // Bumped by every command that wrote something (under the write lock): the live side's values
    // carry it, so an older one never replaces a newer one.
    std::atomic<uint64_t> m_liveSeq{0};
    std::atomic<bool> m_bulk{false};
    std::set<int32_t> m_activeToday; // accounts whose day-end assets are kept
    NameIndex m_accountNames;
    NameIndex m_stockNames; // the visible words only
    // What changed since the refreshes last looked, marked by the commands under the write lock and
    // taken by the refresh under the shared one (no query reads them): accounts whose assets or
    // followers changed, words whose row was written (for the ranking, a price that moved; for the
    // boards, any figure), and whether the topics changed.
    DirtyIds m_rankAccounts;
    DirtyIds m_rankWords;
    DirtyIds m_boardWords;
    bool m_topicsChanged = true;
    std::unordered_map<std::string, int32_t> m_takenNames; // words not rejected or failed, by name
    std::mutex m_refreshMutex;                             // one refresh at a time
    Ranking m_ranking;
    // The game day the ranking's periods were last started for (under m_refreshMutex); none before
    // the first refresh, which takes the periods' bases from the day-end snapshots.
    int64_t m_rankedDay = NotDue;
    Boards m_boards;
};
