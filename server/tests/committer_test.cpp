#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "game/Committer.h"
#include "game/Store.h"
#include "support/TestStore.h"

namespace {
class TempStore
{
  public:
    TempStore()
    {
        char pattern[] = "/tmp/zishi-commit-XXXXXX";
        m_dir = mkdtemp(pattern);
        store = Store::Open(m_fresh.Location(), m_dir + "/zishi.db");
    }
    ~TempStore()
    {
        store.reset();
        std::filesystem::remove_all(m_dir);
    }
    std::unique_ptr<Store> store;

  private:
    TestStore::Fresh m_fresh;
    std::string m_dir;
};
} // namespace

// The answer to a command waiting on the callback API must not go out while its transaction is
// still open, and answers for commands arriving during a commit go out with the next one.
TEST(Committer, CallbacksRunOnlyAfterTheirCommitLands)
{
    TempStore t;
    Committer committer(*t.store);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> inCommit{false};
    uint64_t first = committer.Enqueue({[&](Store&) {
        inCommit = true;
        released.wait(); // the transaction stays open until the test lets go
    }});
    while (!inCommit)
        std::this_thread::yield();
    std::atomic<int> answered{0};
    committer.WhenCommitted(first, [&] { answered |= 1; });
    uint64_t second = committer.Enqueue({[](Store& s) { s.SetMeta("probe", 1); }});
    committer.WhenCommitted(second, [&] { answered |= 2; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(answered.load(), 0) << "an answer went out before its commit";
    release.set_value();
    committer.Flush();
    for (int i = 0; i < 1000 && answered.load() != 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(answered.load(), 3);

    bool inline_ = false;
    committer.WhenCommitted(second, [&] { inline_ = true; });
    EXPECT_TRUE(inline_) << "a committed ticket answers at once";
}

// Within one transaction only the last write of a row runs (it carries the row as it ended), and
// writes without a row key all run in their order.
TEST(Committer, TheLastWriteOfARowInABatchWins)
{
    TempStore t;
    {
        Committer committer(*t.store);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> inCommit{false};
        committer.Enqueue({[&](Store&) {
            inCommit = true;
            released.wait();
        }});
        while (!inCommit)
            std::this_thread::yield();
        // These three commands queue behind the open transaction and share the next one.
        using Key = Committer::RowKey;
        std::atomic<int> ran{0};
        committer.Enqueue({Committer::Op(Key{6, 0, 0}, [&](Store& s) { ++ran, s.SetMeta("row", 1); }),
                           Committer::Op([](Store& s) { s.SetMeta("log", 1); })});
        committer.Enqueue({Committer::Op(Key{6, 0, 0}, [&](Store& s) { ++ran, s.SetMeta("row", 2); }),
                           Committer::Op([](Store& s) { s.SetMeta("log", 2); })});
        committer.Enqueue({Committer::Op(Key{6, 1, 0}, [&](Store& s) { ++ran, s.SetMeta("other", 7); })});
        release.set_value();
        committer.Flush();
        EXPECT_EQ(ran.load(), 2) << "the replaced write of the row ran anyway";
    }
    auto snap = t.store->Load(0, 0);
    EXPECT_EQ(snap.meta["row"], 2);
    EXPECT_EQ(snap.meta["log"], 2);
    EXPECT_EQ(snap.meta["other"], 7);
}

// Replies go out from their own thread: one still waiting when the committer is shut down (the
// server stopping with requests in flight) must be sent, once, and only after its commit.
TEST(Committer, EveryReplyGoesOutOnceEvenWhenShutDownWithRepliesWaiting)
{
    TempStore t;
    constexpr int Threads = 8, PerThread = 200;
    std::atomic<int> answered{0}, early{0};
    std::vector<std::atomic<int>> times(Threads * PerThread);
    {
        Committer committer(*t.store);
        std::mutex order; // Enqueue is serialised by its callers
        std::vector<std::thread> threads;
        for (int th = 0; th < Threads; ++th)
            threads.emplace_back([&, th] {
                for (int i = 0; i < PerThread; ++i) {
                    int n = th * PerThread + i;
                    auto written = std::make_shared<std::atomic<bool>>(false);
                    uint64_t ticket;
                    {
                        std::lock_guard lock(order);
                        ticket = committer.Enqueue({[n, written](Store& s) {
                            s.SetMeta("n" + std::to_string(n % 7), n);
                            *written = true;
                        }});
                    }
                    committer.WhenCommitted(ticket, [&, n, written] {
                        if (!*written)
                            ++early;
                        ++times[static_cast<size_t>(n)];
                        ++answered;
                    });
                }
            });
        for (auto& th : threads)
            th.join();
    } // destroyed at once, replies still queued
    EXPECT_EQ(answered.load(), Threads * PerThread);
    EXPECT_EQ(early.load(), 0) << "a reply went out before its writes ran";
    for (auto& n : times)
        EXPECT_EQ(n.load(), 1);
}

// A refusal writes nothing but may have read writes still being committed: waiting for the last
// ticket must hold it until everything handed in before it is on disk.
TEST(Committer, WaitingForTheLastTicketCoversWritesStillInFlight)
{
    TempStore t;
    Committer committer(*t.store);
    EXPECT_EQ(committer.LastTicket(), 0u);
    committer.Wait(committer.LastTicket()); // nothing handed in: nothing to wait for
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> inCommit{false};
    uint64_t open = committer.Enqueue({[&](Store&) {
        inCommit = true;
        released.wait();
    }});
    uint64_t queued = committer.Enqueue({[](Store& s) { s.SetMeta("probe", 1); }});
    while (!inCommit)
        std::this_thread::yield();
    ASSERT_EQ(committer.LastTicket(), queued);
    EXPECT_GT(queued, open);
    auto waited = std::async(std::launch::async, [&] { committer.Wait(committer.LastTicket()); });
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the wait ended while a write it covers was still open";
    release.set_value();
    waited.get();
}

// Memory already holds a command's changes when its commit fails, and no reply has gone out: the
// process stops, so the next start continues from the last commit instead of from a state that
// is not on disk.
TEST(CommitterDeathTest, AFailedCommitStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempStore t;
    EXPECT_DEATH(
        {
            Committer committer(*t.store);
            committer.Wait(committer.Enqueue({[](Store&) { throw std::runtime_error("disk full"); }}));
            std::fprintf(stderr, "answered after a failed commit\n");
            std::exit(0);
        },
        "cannot commit to the database: disk full");
}
