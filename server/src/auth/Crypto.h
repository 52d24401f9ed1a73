#pragma once

#include <optional>
#include <string>
#include <string_view>

// Thin wrappers over OpenSSL for the few primitives sign-in and the object store need.
class Crypto
{
  public:
    // CSPRNG output; nothing when the generator fails, so callers never fall back to weak randomness.
    static std::optional<std::string> RandomBytes(size_t count);
    static std::optional<std::string> RandomDigits(size_t count);
    static std::optional<std::string> RandomAlphanumeric(size_t count);

    static std::string Sha256Hex(std::string_view data);
    static std::string Md5(std::string_view data);                              // raw 16 bytes
    static std::string HmacSha1(std::string_view key, std::string_view data);   // raw 20 bytes
    static std::string HmacSha256(std::string_view key, std::string_view data); // raw 32 bytes

    static std::string Hex(std::string_view bytes);
    static std::string Base64(std::string_view bytes);

    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
};
