#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Throwaway certificate authorities and the server certificates they sign, made in memory with
// OpenSSL, for tests and benchmarks of TLS: a good chain, another authority, a certificate out of
// its dates, a certificate for another name.
class TestPki
{
  public:
    struct Pem
    {
        std::string cert;
        std::string key;
    };

    struct Leaf
    {
        // DNS names and IP addresses ("127.0.0.7"), each a subjectAltName.
        std::vector<std::string> names;
        // Valid from now + notBefore to now + notAfter.
        std::chrono::seconds notBefore = std::chrono::hours(-1);
        std::chrono::seconds notAfter = std::chrono::hours(24);
    };

    explicit TestPki(const std::string& authorityName = "zishi test authority");
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    const std::string& AuthorityPem() const { return m_authority.cert; }
    // A server certificate signed by this authority, with its key.
    Pem Issue(const Leaf& leaf) const;

    // Writes `text` to `path` (mode 0600); false when it cannot.
    static bool Write(const std::string& path, const std::string& text);

  private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
    Pem m_authority;
};
