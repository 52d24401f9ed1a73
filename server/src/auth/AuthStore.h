#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ServerConfig.h"

namespace SQLite {
class Database;
}

// Phone sign-in: one-time SMS codes (delivered by a stand-in that appends to <dataDir>/sms.log) and
// session tokens. Codes and tokens are kept only as SHA-256 hashes in <dataDir>/auth.db. Thread-safe.
class AuthStore
{
  public:
    enum class SmsResult { Sent, BadNumber, TooSoon, Error };

    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit AuthStore(const ServerConfig& config);
    ~AuthStore();
    AuthStore(const AuthStore&) = delete;
    AuthStore& operator=(const AuthStore&) = delete;

    // refusal receives a short sentence for the player whenever the result is not Sent.
    SmsResult RequestCode(const std::string& phone, std::string* refusal);
    // A new session token, or nothing (refusal says why). A code works once. Wrong codes count per
    // (phone, source address): one address that guesses until it may guess no more locks out only
    // itself; the code also burns after smsMaxAttemptsInAll wrong ones from all addresses together.
    std::optional<std::string> Login(const std::string& phone, const std::string& code, std::string* refusal,
                                     const std::string& source = {});
    // The normalized phone number the token was issued to, while the token is valid.
    std::optional<std::string> PhoneForToken(const std::string& token);

    // Accepts 11 digits starting with 1 and a second digit 3-9, optionally prefixed by +86 or 86;
    // returns the bare 11 digits so every spelling of a number is the same account.
    static std::optional<std::string> NormalizePhone(const std::string& phone);

    // The refusals of a request turned away before it reaches the store, in the same words.
    static std::string TryAgainIn(int64_t seconds);
    static const char* Busy();

    // Lets tests move time; defaults to the system clock.
    void SetClock(Clock clock);

    std::string SmsLogPath() const { return m_smsLogPath; }

  private:
    int64_t NowMs() const;
    bool DeliverSms(const std::string& phone, const std::string& code);

    ServerConfig m_config;
    std::string m_smsLogPath;
    Clock m_clock;
    std::mutex m_mutex;
    std::unique_ptr<SQLite::Database> m_db;
};
