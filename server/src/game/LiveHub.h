#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// What the players' screens follow while the market moves, in the game's units.
namespace Live {
// A word's figures as a list row or a page header shows them. seq orders the values of one word:
// the game's version when they were read, so an older value never replaces a newer one.
struct Quote
{
    int32_t stockId = 0;
    std::string name;
    int32_t status = 0;
    int64_t price = 0;
    int64_t prevClose = 0;
    int32_t changePercent = 0;
    int64_t marketValue = 0;
    int64_t volume = 0;
    int64_t turnover = 0;
    int64_t upLimit = 0;
    int64_t downLimit = 0;
    int32_t shareholders = 0;
    uint64_t seq = 0;
};

struct Level
{
    int64_t price = 0;
    int64_t amount = 0;
};

struct Trade
{
    int64_t price = 0;
    int64_t amount = 0;
    int64_t timeMs = 0;
    int32_t type = 0; // the side that took the book: 1 a buy, 0 a sell
};

struct Book
{
    int32_t stockId = 0;
    std::vector<Level> bids, asks; // best first
    std::vector<Trade> trades;     // newest first
    uint64_t seq = 0;
};

struct OrderEvent
{
    int32_t accountId = 0;
    int64_t orderId = 0;
    int32_t stockId = 0;
    std::string name;
    int32_t type = 0;
    int64_t price = 0;
    int64_t amount = 0;
    int64_t filled = 0;
    int64_t traded = 0;
    int32_t status = 0;
};

struct ClaimEvent
{
    int32_t accountId = 0;
    int64_t claimId = 0;
    int32_t stockId = 0;
    std::string name;
    int64_t price = 0;
    int64_t amount = 0;
    int32_t state = 0;
};

// What one committed command changed. Values are shared by every watcher they reach.
struct Change
{
    std::vector<std::shared_ptr<const Quote>> quotes;
    std::vector<std::shared_ptr<const Book>> books;
    std::vector<OrderEvent> orders;
    std::vector<ClaimEvent> claims;
    std::vector<int32_t> accounts; // whose money, locks or holdings changed
    std::vector<int32_t> messaged; // who got a message
    int64_t committedUs = 0;       // set by the hub when it takes the change in
    bool Empty() const
    {
        return quotes.empty() && books.empty() && orders.empty() && claims.empty() && accounts.empty() &&
               messaged.empty();
    }
};

// What is on one player's screen.
struct Screen
{
    int32_t openWord = 0;
    std::vector<int32_t> words;
    bool assets = false;
    int64_t readMessageId = 0;
};

// What a stream has to send, taken all at once by its writer. Values it must read itself (they
// were just put on screen, or they depend on the player) are named, not carried.
struct Pending
{
    std::vector<std::shared_ptr<const Quote>> quotes;
    std::vector<int32_t> freshQuotes; // words just put on screen
    std::shared_ptr<const Book> book;
    bool freshBook = false;
    std::vector<OrderEvent> orders; // oldest change first, one per order
    std::vector<ClaimEvent> claims;
    bool assets = false, freshAssets = false, position = false, inbox = false;
    bool holdings = false; // the player's held words may have changed
    bool lost = false;
    int64_t committedUs = 0;
    // What the writer needs to read those values: the screen as it is now.
    int32_t openWord = 0;
    int64_t readMessageId = 0;
    bool Empty() const
    {
        return quotes.empty() && freshQuotes.empty() && !book && !freshBook && orders.empty() && claims.empty() &&
               !assets && !freshAssets && !position && !inbox && !holdings && !lost;
    }
};
} // namespace Live

// Fans the committed changes out to the streams that watch them. Each word has its list of watchers,
// each account its streams, so a change costs what its own watchers cost, whatever the others
// watch. A stream's pending values are kept per word (and per order), the latest replacing the one
// before, so what a slow reader holds is bounded by what is on its screen. The game hands changes
// in from the committer's thread; one thread of the hub's own sorts them to their watchers and
// wakes those with something new, so neither the game nor the committer ever waits on a stream.
class LiveHub
{
  public:
    struct Limits
    {
        size_t maxWords = 200;  // rows a screen may list
        size_t maxEvents = 128; // own orders, and claims, waiting for a slow reader
        // A write carrying only paced values (row prices, the open word's book, the assets) starts
        // at most this often; one with anything else (a trade of the open word, own events, what
        // just came onto the screen) goes at once and takes the paced values with it.
        std::chrono::milliseconds paceInterval{250};
    };
    using TimePoint = std::chrono::steady_clock::time_point;

    class Subscriber : public std::enable_shared_from_this<Subscriber>
    {
      public:
        int32_t Account() const { return m_account; }
        // Moves what is pending into `out`; false when nothing is, or when only paced values are and
        // their next write is not due yet (the hub then wakes the subscriber when it is).
        bool Take(Live::Pending& out, TimePoint now = std::chrono::steady_clock::now());
        // The writer read these values itself: changes not newer than them are dropped.
        void Read(int32_t word, uint64_t seq);
        void ReadBook(int32_t word, uint64_t seq);

      private:
        friend class LiveHub;

      public:
        Subscriber(int32_t account, std::function<void()> wake) : m_account(account), m_wake(std::move(wake)) {}

      private:
        // Each answers whether it added anything.
        bool OfferQuote(const std::shared_ptr<const Live::Quote>& q);
        bool OfferBook(const std::shared_ptr<const Live::Book>& b);
        template <typename Event, typename Key>
        void OfferEvent(std::vector<Event>& list, const Event& e, Key key, size_t limit);
        bool WasEmpty() const { return m_pending.Empty(); }
        // Something is pending that goes without waiting for the paced values' interval.
        bool Urgent() const;

        const int32_t m_account;
        const std::function<void()> m_wake;
        std::mutex m_mutex; // the fields below
        Live::Pending m_pending;
        std::unordered_map<int32_t, uint64_t> m_known; // newest seq sent, per word on screen
        uint64_t m_knownBook = 0;
        int64_t m_committedUs = 0;
        int32_t m_openWord = 0; // copies of the screen's, for Take
        int64_t m_readMessageId = 0;
        TimePoint m_pacedDue{}; // when paced values may go again
        bool m_deferred = false; // its writer left paced values for the timer
        LiveHub* m_hub = nullptr;
        TimePoint m_timer{}; // the wake the hub holds for it (under the hub's inbox mutex), or none
        // Kept by the hub under its own mutex.
        Live::Screen m_screen;
        std::vector<int32_t> m_held; // words behind the assets on screen
        std::vector<int32_t> m_rows; // m_screen.words, deduplicated, the open word left out
        bool m_active = true;
        bool m_screened = false;
    };

    LiveHub();
    explicit LiveHub(Limits limits);
    ~LiveHub();
    LiveHub(const LiveHub&) = delete;
    LiveHub& operator=(const LiveHub&) = delete;

    // wake is called, holding no lock of the hub's, whenever the subscriber gets something while it
    // had nothing pending: on the hub's thread, or in SetScreen on its caller's. It must be quick and
    // may call Take.
    std::shared_ptr<Subscriber> Subscribe(int32_t account, std::function<void()> wake);
    void Unsubscribe(const std::shared_ptr<Subscriber>& s);
    // False (nothing changes) for a screen over the limits.
    bool SetScreen(const std::shared_ptr<Subscriber>& s, Live::Screen screen);
    // The words the player holds, whose prices move the assets on screen.
    void SetHeld(const std::shared_ptr<Subscriber>& s, std::vector<int32_t> words);

    // Any thread, never blocks on a stream.
    void Publish(Live::Change change);
    // Whether anyone subscribes: the game builds no changes otherwise.
    bool Active() const { return m_subscribers.load(std::memory_order_relaxed) > 0; }

    const Limits& GetLimits() const { return m_limits; }
    // Changes taken in and not yet sorted to their watchers (for tests that wait for the hub).
    void Drain();

  private:
    using Index = std::unordered_map<int32_t, std::vector<Subscriber*>>;
    static void Add(Index& index, int32_t key, Subscriber* s);
    static void Remove(Index& index, int32_t key, Subscriber* s);
    void Delist(Subscriber& s);
    void Enlist(Subscriber& s);
    void Run();
    void Sort(const Live::Change& c, std::vector<std::shared_ptr<Subscriber>>& wake);
    // Wakes the subscriber at `when` (on the hub's thread), unless an earlier wake is set.
    void WakeAt(Subscriber& s, TimePoint when);

    const Limits m_limits;
    std::atomic<int> m_subscribers{0};

    std::mutex m_mutex;    // the indexes and every subscriber's screen
    Index m_quoteWatchers; // rows and open words
    Index m_bookWatchers;  // open words
    Index m_holders;       // held words of subscribers with their assets on screen
    Index m_accounts;

    std::mutex m_inboxMutex;
    std::condition_variable m_inboxChanged;
    std::condition_variable m_drained;
    std::vector<Live::Change> m_inbox;
    std::multimap<TimePoint, std::weak_ptr<Subscriber>> m_timers;
    bool m_sorting = false;
    bool m_stop = false;
    std::thread m_thread;
};
