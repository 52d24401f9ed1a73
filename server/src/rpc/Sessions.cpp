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

void Sessions::Bind(const std::string& peer, int32_t accountId, const std::string& token, const std::string& phone)
{
    int64_t now = Now();
    std::unique_lock lock(m_mutex);
    if (!m_entries.count(peer) && m_entries.size() >= m_capacity) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](auto& a, auto& b) { return a.second.usedMs < b.second.usedMs; });
        m_entries.erase(oldest);
    }
    m_entries[peer] = Entry{accountId, token, phone, now, now};
}

void Sessions::Unbind(const std::string& peer)
{
    std::unique_lock lock(m_mutex);
    m_entries.erase(peer);
}

std::optional<int32_t> Sessions::Lookup(const std::string& peer)
{
    int64_t now = Now();
    std::string token, phone;
    {
        std::shared_lock lock(m_mutex);
        auto it = m_entries.find(peer);
        if (it == m_entries.end())
            return std::nullopt;
        if (now - it->second.checkedMs < m_recheckMs) {
            // A relaxed last-use stamp is enough for eviction order.
            __atomic_store_n(&it->second.usedMs, now, __ATOMIC_RELAXED);
            return it->second.accountId;
        }
        token = it->second.token;
        phone = it->second.phone;
    }
    auto current = Resolve(token);
    std::unique_lock lock(m_mutex);
    auto it = m_entries.find(peer);
    if (it == m_entries.end() || it->second.token != token)
        return it == m_entries.end() ? std::nullopt : std::optional<int32_t>(it->second.accountId);
    if (!current || *current != phone) {
        m_entries.erase(it);
        return std::nullopt;
    }
    it->second.checkedMs = now;
    it->second.usedMs = now;
    return it->second.accountId;
}

size_t Sessions::Size() const
{
    std::shared_lock lock(m_mutex);
    return m_entries.size();
}
