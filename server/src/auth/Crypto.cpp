#include "auth/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdint>
#include <vector>

std::optional<std::string> Crypto::RandomBytes(size_t count)
{
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        return std::nullopt;
    return out;
}

namespace {
// Rejection sampling keeps every symbol equally likely.
std::optional<std::string> RandomFromAlphabet(size_t count, std::string_view alphabet)
{
    // The largest multiple of the alphabet size that fits in 256. With 10 digits it is 250, so
    // bytes 250-255 are dropped; otherwise 0-5 would come up slightly more often. With 62 symbols
    // it is 248.
    const unsigned limit = 256 - (256 % alphabet.size());
    std::string out;
    out.reserve(count);
    while (out.size() < count) {
        // Drawing twice the needed bytes usually fills the result in one pass; if too many are
        // rejected, the loop draws again.
        auto bytes = Crypto::RandomBytes(count * 2);
        if (!bytes)
            return std::nullopt;
        for (unsigned char b : *bytes) {
            if (b >= limit)
                continue;
            out.push_back(alphabet[b % alphabet.size()]);
            if (out.size() == count)
                break;
        }
    }
    return out;
}
} // namespace

std::optional<std::string> Crypto::RandomDigits(size_t count)
{
    return RandomFromAlphabet(count, "0123456789");
}

std::optional<std::string> Crypto::RandomAlphanumeric(size_t count)
{
    return RandomFromAlphabet(count, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

namespace {
// The buffer fits the largest digest, and length cuts it to the real one: 32 bytes for SHA-256, 16
// for MD5.
std::string Digest(const EVP_MD* md, std::string_view data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, md, nullptr);
    return std::string(reinterpret_cast<char*>(out), length);
}
} // namespace

std::string Crypto::Sha256Hex(std::string_view data)
{
    return Hex(Digest(EVP_sha256(), data));
}

std::string Crypto::Md5(std::string_view data)
{
    return Digest(EVP_md5(), data);
}

namespace {
std::string Hmac(const EVP_MD* md, std::string_view key, std::string_view data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         out, &length);
    return std::string(reinterpret_cast<char*>(out), length);
}
} // namespace

std::string Crypto::HmacSha1(std::string_view key, std::string_view data)
{
    return Hmac(EVP_sha1(), key, data);
}

std::string Crypto::HmacSha256(std::string_view key, std::string_view data)
{
    return Hmac(EVP_sha256(), key, data);
}

std::string Crypto::Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0f]);
    }
    return out;
}

std::string Crypto::Base64(std::string_view bytes)
{
    // Four characters per started group of three bytes, plus the terminating zero EVP_EncodeBlock
    // writes. A 20-byte HMAC needs 28 characters, so the buffer is 29; the returned length leaves
    // the zero out.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length));
}

bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b)
{
    // The sizes must match first, since CRYPTO_memcmp reads a.size() bytes from both sides. Its
    // running time does not depend on where the contents differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
