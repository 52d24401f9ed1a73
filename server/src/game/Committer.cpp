#include "game/Committer.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "game/Store.h"

Committer::Committer(Store& store) : m_store(store), m_thread([this] { Run(); }) {}

Committer::~Committer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    m_thread.join();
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
            m_store.Begin();
            for (auto& op : batch)
                op(m_store);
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
        }
        m_done.notify_all();
    }
}
