#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// Write access to one avatar object, handed by the game to the word's owner and checked by the
// object store. Every copy of the client holds the store's shared key pair, so that pair only reads;
// a write needs a grant: temporary credentials in the shape of the OSS protocol's security tokens.
// The client signs its PUT (V1) with the grant's own key pair and sends the token as
// x-oss-security-token. The token names the object's key, a byte limit for everything stored under
// it and an expiry, and carries a MAC of a key that exists only in this process; the grant's secret
// is derived from the token with that key, so the store needs no table of grants to check one, only
// a tally of the bytes each grant has stored (kept until it expires). A restart voids every grant,
// which costs a client one more request.
class UploadGrants
{
  public:
    using Clock = std::chrono::system_clock;

    struct Grant
    {
        std::string key;
        std::string accessKeyId;
        std::string accessKeySecret;
        std::string securityToken;
        int64_t maxBytes = 0;
        Clock::time_point expires;
    };

    enum class Refusal { Malformed, Expired, OtherKey };

    UploadGrants(std::chrono::milliseconds lifetime, int64_t maxBytes);

    // A grant for `key` holding up to `bytes` (0 or more than the store takes: the store's limit),
    // valid from `now` for the lifetime.
    Grant Issue(const std::string& key, int64_t bytes, Clock::time_point now = Clock::now()) const;

    // The grant a PUT for `key` presents, with its secret to check the request's signature against.
    std::optional<Grant> Check(const std::string& securityToken, const std::string& key, Refusal* why,
                               Clock::time_point now = Clock::now()) const;

    // Counts `bytes` against the grant's limit: false, counting nothing, when they do not fit in what
    // is left. Refund gives back what a store that failed did not keep.
    bool Spend(const Grant& grant, int64_t bytes);
    void Refund(const Grant& grant, int64_t bytes);
    // What the grant may still store.
    int64_t Left(const Grant& grant) const;

    std::chrono::milliseconds Lifetime() const { return m_lifetime; }
    int64_t MaxBytes() const { return m_maxBytes; }

  private:
    std::string SecretFor(const std::string& payload) const;

    std::string m_key;
    std::chrono::milliseconds m_lifetime;
    int64_t m_maxBytes;

    struct Tally
    {
        int64_t spent = 0;
        Clock::time_point expires;
    };
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Tally> m_spent; // by the grant's id
};
