#include "http/UploadGrants.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "auth/Crypto.h"

namespace {
constexpr size_t IdBytes = 12;
const char* const Version = "1";

int64_t Millis(UploadGrants::Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::optional<int64_t> Number(const std::string& text)
{
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < 0)
        return std::nullopt;
    return value;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}
} // namespace

UploadGrants::UploadGrants(std::chrono::milliseconds lifetime, int64_t maxBytes)
    : m_lifetime(lifetime), m_maxBytes(maxBytes)
{
    auto key = Crypto::RandomBytes(32);
    if (!key)
        throw std::runtime_error("no random bytes for the upload grants' key");
    m_key = std::move(*key);
}

std::string UploadGrants::SecretFor(const std::string& payload) const
{
    return Crypto::Base64(Crypto::HmacSha256(m_key, "secret:" + payload));
}

UploadGrants::Grant UploadGrants::Issue(const std::string& key, int64_t bytes, Clock::time_point now) const
{
    auto id = Crypto::RandomBytes(IdBytes);
    if (!id)
        throw std::runtime_error("no random bytes for an upload grant");
    Grant g;
    g.key = key;
    g.maxBytes = bytes > 0 && bytes < m_maxBytes ? bytes : m_maxBytes;
    g.expires = now + m_lifetime;
    const std::string idHex = Crypto::Hex(*id);
    // Keys are stock/<id>.jpg, so the separator never occurs inside a field.
    const std::string payload = std::string(Version) + ":" + key + ":" + std::to_string(g.maxBytes) + ":" +
                                std::to_string(Millis(g.expires)) + ":" + idHex;
    g.securityToken = payload + ":" + Crypto::Hex(Crypto::HmacSha256(m_key, "token:" + payload));
    g.accessKeyId = "STS." + idHex;
    g.accessKeySecret = SecretFor(payload);
    return g;
}

std::optional<UploadGrants::Grant> UploadGrants::Check(const std::string& securityToken, const std::string& key,
                                                       Refusal* why, Clock::time_point now) const
{
    auto refuse = [why](Refusal r) -> std::optional<Grant> {
        if (why)
            *why = r;
        return std::nullopt;
    };
    const size_t macAt = securityToken.rfind(':');
    if (macAt == std::string::npos || securityToken.size() > 512)
        return refuse(Refusal::Malformed);
    const std::string payload = securityToken.substr(0, macAt);
    const std::string expected = Crypto::Hex(Crypto::HmacSha256(m_key, "token:" + payload));
    if (!Crypto::ConstantTimeEquals(securityToken.substr(macAt + 1), expected))
        return refuse(Refusal::Malformed);
    // Only this process wrote what follows, so it parses unless the format changed under it.
    const std::vector<std::string> fields = Split(payload, ':');
    if (fields.size() != 5 || fields[0] != Version)
        return refuse(Refusal::Malformed);
    const auto maxBytes = Number(fields[2]);
    const auto expiresMs = Number(fields[3]);
    if (!maxBytes || !expiresMs)
        return refuse(Refusal::Malformed);
    Grant g;
    g.key = fields[1];
    g.maxBytes = *maxBytes;
    g.expires = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(*expiresMs)));
    g.securityToken = securityToken;
    g.accessKeyId = "STS." + fields[4];
    g.accessKeySecret = SecretFor(payload);
    if (now >= g.expires)
        return refuse(Refusal::Expired);
    if (g.key != key)
        return refuse(Refusal::OtherKey);
    return g;
}

bool UploadGrants::Spend(const Grant& grant, int64_t bytes)
{
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    // Expired grants can store nothing more, so their tallies go; the map holds one lifetime's grants.
    for (auto it = m_spent.begin(); it != m_spent.end();)
        it = it->second.expires <= now ? m_spent.erase(it) : std::next(it);
    Tally& tally = m_spent[grant.accessKeyId];
    tally.expires = grant.expires;
    if (bytes < 0 || bytes > grant.maxBytes - tally.spent)
        return false;
    tally.spent += bytes;
    return true;
}

void UploadGrants::Refund(const Grant& grant, int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    auto it = m_spent.find(grant.accessKeyId);
    if (it != m_spent.end())
        it->second.spent = std::max<int64_t>(0, it->second.spent - bytes);
}

int64_t UploadGrants::Left(const Grant& grant) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_spent.find(grant.accessKeyId);
    return grant.maxBytes - (it == m_spent.end() ? 0 : it->second.spent);
}
