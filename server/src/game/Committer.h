#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Store;

// Group commit: commands hand in their writes in order and wait for their ticket; one thread writes
// everything waiting into one transaction, so one fsync serves many commands. A reply is sent only
// after the transaction holding its writes is committed.
class Committer
{
  public:
    using Op = std::function<void(Store&)>;

    explicit Committer(Store& store);
    ~Committer();
    Committer(const Committer&) = delete;
    Committer& operator=(const Committer&) = delete;

    // Callers serialise Enqueue themselves (the game's write lock), which fixes the commit order.
    uint64_t Enqueue(std::vector<Op>&& ops);
    void Wait(uint64_t ticket);
    // Calls done once the ticket is committed: at once on this thread if it already is, else on
    // the committer's thread right after the commit. Nobody waits in between, so a caller with
    // many requests in flight hands them all to the next commit instead of parking a thread each.
    // done must be quick and must not call back into the committer's waiting functions.
    void WhenCommitted(uint64_t ticket, std::function<void()> done);
    void Flush();
    // The ticket of the newest writes handed in: waiting for it covers everything a caller could have read.
    uint64_t LastTicket() const;

    uint64_t Transactions() const;

  private:
    void Run();

    Store& m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::vector<Op> m_pending;
    std::vector<std::pair<uint64_t, std::function<void()>>> m_callbacks;
    uint64_t m_enqueued = 0;
    uint64_t m_committed = 0;
    uint64_t m_transactions = 0;
    bool m_stop = false;
    std::thread m_thread;
};
