#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

// Which account each client connection signed in as. A connection is known by its peer address
// (ip:port of the HTTP/2 connection): the protocol carries no token after Account.auth, so the
// connection itself is the credential. The synchronous gRPC API does not report closed connections,
// so a binding lives until the same peer signs in again, its token stops being valid (checked again
// every recheck interval) or the table is full and it is the least recently used.
class Sessions
{
  public:
    using Resolver = std::function<std::optional<std::string>(const std::string& token)>;
    using Clock = std::function<int64_t()>;

    explicit Sessions(Resolver resolver, std::chrono::milliseconds recheck = std::chrono::minutes(1),
                      size_t capacity = 100'000, Clock clock = {});

    // The phone number of a valid token.
    std::optional<std::string> Resolve(const std::string& token) const;
    void Bind(const std::string& peer, int32_t accountId, const std::string& token, const std::string& phone);
    void Unbind(const std::string& peer);
    std::optional<int32_t> Lookup(const std::string& peer);
    size_t Size() const;

  private:
    struct Entry
    {
        int32_t accountId = 0;
        std::string token;
        std::string phone;
        int64_t checkedMs = 0;
        int64_t usedMs = 0;
    };

    int64_t Now() const;

    Resolver m_resolver;
    int64_t m_recheckMs;
    size_t m_capacity;
    Clock m_clock;
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};
