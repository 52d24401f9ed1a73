#include "rpc/Sessions.h"

#include <algorithm>

#include "game/GameClock.h"

Sessions::Sessions(Resolver resolver, std::chrono::milliseconds recheck, size_t capacity, Clock clock)
    : m_resolver(std::move(resolver)), m_recheckMs(recheck.count()), m_capacity(std::max<size_t>(1, capacity)),
      m_clock(std::move(clock))
{
}

int64_t Sessions::Now() const
{
    return m_clock ? m_clock() : GameClock::SystemNowMs();
}

std::optional<std::string> Sessions::Resolve(const std::string& token) const
{
    if (token.empty() || token.size() > 512 || !m_resolver)
        return std::nullopt;
    return m_resolver(token);
}

// The caller holds m_mutex. The flag guards the iterator, which is dangling once the entry is
// erased.
void Sessions::DropBinding(Connection& c)
{
    if (c.bound) {
        m_bindings.erase(c.binding);
        c.bound = false;
    }
}

uint64_t Sessions::Open(const std::string& connection)
{
    std::lock_guard lock(m_mutex);
    Connection& c = m_connections[connection];
    DropBinding(c);
    c.generation = m_nextGeneration++;
    return c.generation;
}

void Sessions::Close(const std::string& connection, uint64_t generation)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(connection);
    // A late Close for generation 6 does nothing when the id has been opened again as generation
    // 7.
    if (it == m_connections.end() || it->second.generation != generation)
        return;
    DropBinding(it->second);
    m_connections.erase(it);
}

uint64_t Sessions::Generation(const std::string& connection) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(connection);
    return it == m_connections.end() ? 0 : it->second.generation;
}

bool Sessions::Bind(const std::string& connection, uint64_t generation, int32_t accountId, const std::string& token,
                    const std::string& phone)
{
    const int64_t now = Now();
    std::unique_lock lock(m_mutex);
    auto it = m_connections.find(connection);
    if (it == m_connections.end() || generation == 0 || it->second.generation != generation)
        return false;
    Connection& c = it->second;
    DropBinding(c);
    if (m_bindings.size() >= m_capacity) {
        m_connections.at(m_bindings.back().connection).bound = false;
        m_bindings.pop_back();
    }
    m_bindings.push_front(Binding{connection, accountId, token, phone, now});
    c.binding = m_bindings.begin();
    c.bound = true;
    lock.unlock();
    std::lock_guard watching(m_watchMutex);
    for (auto& [id, watcher] : m_watchers)
        watcher(connection);
    return true;
}

void Sessions::Unbind(const std::string& connection, uint64_t generation)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(connection);
    if (it != m_connections.end() && it->second.generation == generation)
        DropBinding(it->second);
}

uint64_t Sessions::Watch(Watcher watcher)
{
    std::lock_guard lock(m_watchMutex);
    m_watchers.emplace(m_nextWatcher, std::move(watcher));
    return m_nextWatcher++;
}

void Sessions::Unwatch(uint64_t id)
{
    std::lock_guard lock(m_watchMutex);
    m_watchers.erase(id);
}

std::optional<int32_t> Sessions::Lookup(const std::string& connection)
{
    const int64_t now = Now();
    std::string token, phone;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_connections.find(connection);
        if (it == m_connections.end() || !it->second.bound)
            return std::nullopt;
        Binding& b = *it->second.binding;
        // splice moves the entry to the front without invalidating the stored iterator.
        m_bindings.splice(m_bindings.begin(), m_bindings, it->second.binding);
        // With a recheck of 60,000 ms, a token checked at 1,000 is answered from memory up to
        // 60,999 and resolved again from 61,000.
        if (now - b.checkedMs < m_recheckMs)
            return b.accountId;
        token = b.token;
        phone = b.phone;
    }
    // The token store is not asked under the lock: it may wait on its database.
    auto current = Resolve(token);
    // Looked up afresh, because the connection may have closed or lost its binding while the lock
    // was free.
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(connection);
    if (it == m_connections.end() || !it->second.bound)
        return std::nullopt;
    Binding& b = *it->second.binding;
    if (b.token != token)
        return b.accountId; // signed in again meanwhile; that sign-in checked its own token
    if (!current || *current != phone) {
        DropBinding(it->second);
        return std::nullopt;
    }
    b.checkedMs = now;
    return b.accountId;
}

size_t Sessions::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_bindings.size();
}

size_t Sessions::Connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}
