#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Token buckets for one endpoint: one per source address and one for everybody together. A request
// takes a token from both; a full bucket stands for every address not seen lately, so the table
// only holds addresses that used it recently.
class RateLimiter
{
  public:
    struct Bucket
    {
        double burst = 1;     // tokens when full
        double perSecond = 1; // tokens coming back
    };
    enum class Verdict { Allowed, AddressLimit, TotalLimit };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RateLimiter(Bucket perAddress, Bucket total, Clock clock = {});

    // Takes a token when both buckets have one; on AddressLimit, *waitSeconds says when one is back.
    Verdict Take(const std::string& address, int* waitSeconds = nullptr);
    // Whether the address's bucket has a token now (none is taken).
    bool Has(const std::string& address);

    // What counts as one source: an IPv4 address, or the /64 network of an IPv6 one (a single
    // subscriber is handed a whole /64).
    static std::string SourceOf(const std::string& ip);

  private:
    struct State
    {
        double tokens = 0;
        std::chrono::steady_clock::time_point at;
    };

    std::chrono::steady_clock::time_point Now() const;
    void Refill(State& s, const Bucket& b, std::chrono::steady_clock::time_point now) const;

    Bucket m_perAddress, m_total;
    Clock m_clock;
    std::mutex m_mutex;
    State m_totalState;
    std::chrono::steady_clock::time_point m_pruned{};
    std::unordered_map<std::string, State> m_addresses;
};
