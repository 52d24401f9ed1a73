#include "http/RateLimiter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Addresses held at most; beyond, an unknown address counts against the total limit.
constexpr size_t MaxAddresses = 65536;
} // namespace

std::string RateLimiter::SourceOf(const std::string& ip)
{
    // Text that is not plain IPv6, including an IPv4-mapped address, comes back unchanged as its
    // own key.
    in6_addr v6{};
    if (ip.find(':') == std::string::npos || inet_pton(AF_INET6, ip.c_str(), &v6) != 1 || IN6_IS_ADDR_V4MAPPED(&v6))
        return ip;
    // Zeroing the low 8 of 16 bytes gives every host of one /64 the same key.
    std::memset(v6.s6_addr + 8, 0, 8);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

RateLimiter::RateLimiter(Bucket perAddress, Bucket total, Clock clock)
    : m_perAddress(perAddress), m_total(total), m_clock(std::move(clock))
{
    m_totalState = State{m_total.burst, Now()};
}

std::chrono::steady_clock::time_point RateLimiter::Now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void RateLimiter::Refill(State& s, const Bucket& b, std::chrono::steady_clock::time_point now) const
{
    const double elapsed = std::chrono::duration<double>(now - s.at).count();
    // Take reads the clock before it locks, so now may lie behind s.at; a negative span must not
    // remove tokens.
    if (elapsed > 0)
        s.tokens = std::min(b.burst, s.tokens + elapsed * b.perSecond);
    s.at = now;
}

RateLimiter::Verdict RateLimiter::Take(const std::string& address, int* waitSeconds)
{
    const auto now = Now();
    std::lock_guard lock(m_mutex);
    auto it = m_addresses.find(address);
    if (it == m_addresses.end()) {
        // A full bucket is the same as none, so those go; at most once a second, so a table full of
        // busy addresses does not make every new one scan it.
        if (m_addresses.size() >= MaxAddresses && now - m_pruned >= std::chrono::seconds(1)) {
            m_pruned = now;
            for (auto a = m_addresses.begin(); a != m_addresses.end();) {
                Refill(a->second, m_perAddress, now);
                a = a->second.tokens >= m_perAddress.burst ? m_addresses.erase(a) : std::next(a);
            }
        }
        if (m_addresses.size() >= MaxAddresses)
            return Verdict::TotalLimit;
        it = m_addresses.emplace(address, State{m_perAddress.burst, now}).first;
    }
    State& mine = it->second;
    Refill(mine, m_perAddress, now);
    if (mine.tokens < 1) {
        // Rounded up: with 0.25 tokens and 0.5 per second, 0.75 / 0.5 = 1.5 becomes 2 seconds.
        if (waitSeconds)
            *waitSeconds = static_cast<int>(std::ceil((1 - mine.tokens) / m_perAddress.perSecond));
        return Verdict::AddressLimit;
    }
    Refill(m_totalState, m_total, now);
    if (m_totalState.tokens < 1)
        return Verdict::TotalLimit;
    // Both buckets are charged together, after both checks, so a refused request costs neither a
    // token.
    mine.tokens -= 1;
    m_totalState.tokens -= 1;
    return Verdict::Allowed;
}

bool RateLimiter::Has(const std::string& address)
{
    const auto now = Now();
    std::lock_guard lock(m_mutex);
    auto it = m_addresses.find(address);
    if (it == m_addresses.end())
        return true;
    Refill(it->second, m_perAddress, now);
    return it->second.tokens >= 1;
}
