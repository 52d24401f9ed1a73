#include "game/Committer.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>

#include "game/Store.h"

Committer::Committer(Store& store) : m_store(store)
{
    m_thread = std::thread([this] { Run(); });
    m_replyThread = std::thread([this] { RunReplies(); });
}

Committer::~Committer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        m_writerDone = true;
    }
    m_repliesDue.notify_all();
    m_replyThread.join();
}

uint64_t Committer::Enqueue(std::vector<Op>&& ops)
{
    std::lock_guard lock(m_mutex);
    for (auto& op : ops)
        m_pending.push_back(std::move(op));
    uint64_t ticket = ++m_enqueued;
    m_work.notify_one();
    return ticket;
}

void Committer::Wait(uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_committed >= ticket; });
}

void Committer::WhenCommitted(uint64_t ticket, std::function<void()> done)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_committed < ticket) {
            m_callbacks.emplace_back(ticket, std::move(done));
            return;
        }
    }
    done();
}

uint64_t Committer::LastTicket() const
{
    std::lock_guard lock(m_mutex);
    return m_enqueued;
}

void Committer::Flush()
{
    Wait(LastTicket());
}

uint64_t Committer::Transactions() const
{
    std::lock_guard lock(m_mutex);
    return m_transactions;
}

void Committer::Run()
{
    pthread_setname_np(pthread_self(), "zishi-commit");
    std::vector<Op> batch;
    for (;;) {
        uint64_t upTo;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [&] { return m_stop || m_enqueued > m_committed; });
            if (m_enqueued == m_committed && m_stop)
                return;
            batch.swap(m_pending);
            upTo = m_enqueued;
        }
        try {
            // Later writes of a row win, so walk back and skip what they replace.
            m_seen.clear();
            std::vector<bool> skip(batch.size(), false);
            for (size_t i = batch.size(); i-- > 0;)
                if (batch[i].key.table != 0 && !m_seen.insert(batch[i].key).second)
                    skip[i] = true;
            m_store.Begin();
            for (size_t i = 0; i < batch.size(); ++i)
                if (!skip[i])
                    batch[i].write(m_store);
            m_store.Commit();
        } catch (const std::exception& e) {
            // Memory already holds these changes and no reply went out: the only safe way on is a
            // restart from the last committed state.
            std::fprintf(stderr, "zishi-server: cannot commit to the database: %s\n", e.what());
            std::abort();
        }
        batch.clear();
        {
            std::lock_guard lock(m_mutex);
            m_committed = upTo;
            ++m_transactions;
            // Callers register after taking their ticket, so the list is not quite in ticket order.
            auto end = std::stable_partition(m_callbacks.begin(), m_callbacks.end(),
                                             [upTo](const auto& c) { return c.first <= upTo; });
            for (auto it = m_callbacks.begin(); it != end; ++it)
                m_replies.push_back(std::move(it->second));
            m_callbacks.erase(m_callbacks.begin(), end);
        }
        m_done.notify_all();
        // Sending a reply costs about as much as a commit's writes (gRPC writes it out and wakes the
        // connection's threads), so replies go out beside the next transaction instead of before it.
        m_repliesDue.notify_one();
    }
}

void Committer::RunReplies()
{
    pthread_setname_np(pthread_self(), "zishi-reply");
    std::vector<std::function<void()>> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_repliesDue.wait(lock, [&] { return m_writerDone || !m_replies.empty(); });
            if (m_replies.empty() && m_writerDone)
                return;
            batch.swap(m_replies);
        }
        for (auto& done : batch)
            done();
        batch.clear();
    }
}
