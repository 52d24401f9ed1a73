#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

class Store;

// Group commit: commands hand in their writes in order and wait for their ticket; one thread writes
// everything waiting into one transaction, so one fsync serves many commands. A reply is sent only
// after the transaction holding its writes is committed, from a thread of its own while the next
// transaction is written.
class Committer
{
  public:
    // One write. Writes with the same row key replace the whole row, so in one transaction only
    // the last of them needs to run: a batch of orders on one word then writes the word, the
    // totals and the chart point once instead of once per order. Key table 0 is never merged;
    // the others: 1 account, 2 word, 3 holding, 4 order, 5 claim, 6 totals, 7 chart point, 8 candle.
    struct RowKey
    {
        int32_t table = 0;
        int64_t a = 0, b = 0;
        bool operator==(const RowKey&) const = default;
    };
    struct Op
    {
        template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Op>>>
        Op(F&& f) : write(std::forward<F>(f))
        {
        }
        template <typename F> Op(RowKey k, F&& f) : key(k), write(std::forward<F>(f)) {}
        RowKey key;
        std::function<void(Store&)> write;
    };

    explicit Committer(Store& store);
    ~Committer();
    Committer(const Committer&) = delete;
    Committer& operator=(const Committer&) = delete;

    // Callers serialise Enqueue themselves (the game's write lock), which fixes the commit order.
    uint64_t Enqueue(std::vector<Op>&& ops);
    void Wait(uint64_t ticket);
    // Calls done once the ticket is committed: at once on this thread if it already is, else on
    // the committer's reply thread right after the commit. Nobody waits in between, so a caller with
    // many requests in flight hands them all to the next commit instead of parking a thread each.
    // done must be quick and must not call back into the committer's waiting functions.
    void WhenCommitted(uint64_t ticket, std::function<void()> done);
    void Flush();
    // The ticket of the newest writes handed in: waiting for it covers everything a caller could have read.
    uint64_t LastTicket() const;

    uint64_t Transactions() const;

  private:
    void Run();
    void RunReplies();
    struct KeyHash
    {
        size_t operator()(const RowKey& k) const
        {
            return std::hash<int64_t>()(k.a * 1'000'003 + k.b) ^ static_cast<size_t>(k.table) << 56;
        }
    };
    std::unordered_set<RowKey, KeyHash> m_seen;

    Store& m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::condition_variable m_repliesDue;
    std::vector<std::function<void()>> m_replies; // committed, not yet answered
    std::vector<Op> m_pending;
    std::vector<std::pair<uint64_t, std::function<void()>>> m_callbacks;
    uint64_t m_enqueued = 0;
    uint64_t m_committed = 0;
    uint64_t m_transactions = 0;
    bool m_stop = false;
    bool m_writerDone = false;
    std::thread m_thread;
    std::thread m_replyThread;
};
