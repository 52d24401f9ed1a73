#include "auth/AuthStore.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "auth/Crypto.h"
#include "config/DataFolder.h"

namespace {
constexpr size_t CodeDigits = 6;
// The client receives these bytes as hex, so a token is 64 characters long.
constexpr size_t TokenBytes = 32;

const char* const RefuseBadNumber = "手机号格式不正确";
const char* const RefuseBusy = "服务器繁忙，请稍后再试";
const char* const RefuseNoCode = "请先获取验证码";
const char* const RefuseExpired = "验证码已过期，请重新获取";
const char* const RefuseWrong = "验证码错误";
const char* const RefuseBurnt = "验证码错误次数过多，请重新获取";

// The refusal pointer is optional; callers that want only the result pass null.
void SetRefusal(std::string* refusal, std::string text)
{
    if (refusal)
        *refusal = std::move(text);
}

// The phone number salts the hash so equal codes of two numbers do not share a row value.
std::string CodeHash(const std::string& phone, const std::string& code)
{
    // Requesting and logging in must hash the same spelling of the number, so pass the normalized
    // phone, never the raw input.
    return Crypto::Sha256Hex(phone + ":" + code);
}

void ReportStorageError(const char* operation, const std::exception& e)
{
    // Storage errors never carry bound values, so codes and tokens cannot leak through here.
    std::fprintf(stderr, "auth store: %s failed: %s\n", operation, e.what());
}
} // namespace

AuthStore::AuthStore(const ServerConfig& config) : m_config(config)
{
    namespace fs = std::filesystem;
    std::string error;
    if (!DataFolder::Prepare(config.dataDir, &error))
        throw std::runtime_error("cannot create " + config.dataDir + ": " + error);
    m_smsLogPath = (fs::path(config.dataDir) / "sms.log").string();
    ::chmod(m_smsLogPath.c_str(), 0600); // every code sent is in it; made owner-only when it is first written
    const std::string dbPath = (fs::path(config.dataDir) / "auth.db").string();

    DataFolder::OwnerOnlyDatabase(dbPath);
    m_db = std::make_unique<SQLite::Database>(dbPath, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    m_db->exec("PRAGMA journal_mode=WAL");
    m_db->exec("PRAGMA synchronous=FULL");
    m_db->setBusyTimeout(5000);
    m_db->exec("CREATE TABLE IF NOT EXISTS sms_codes ("
               " phone TEXT PRIMARY KEY,"
               " code_hash TEXT,"
               " sent_at INTEGER NOT NULL,"
               " expires_at INTEGER NOT NULL,"
               " attempts_left INTEGER NOT NULL)");
    m_db->exec("CREATE TABLE IF NOT EXISTS sms_guesses ("
               " phone TEXT NOT NULL,"
               " source TEXT NOT NULL,"
               " wrong INTEGER NOT NULL,"
               " PRIMARY KEY (phone, source))");
    m_db->exec("CREATE TABLE IF NOT EXISTS sessions ("
               " token_hash TEXT PRIMARY KEY,"
               " phone TEXT NOT NULL,"
               " created_at INTEGER NOT NULL,"
               " expires_at INTEGER NOT NULL)");
    m_db->exec("CREATE INDEX IF NOT EXISTS sessions_expires ON sessions(expires_at)");
}

AuthStore::~AuthStore() = default;

// Never announces less than one second, even for a zero or negative wait.
std::string AuthStore::TryAgainIn(int64_t seconds)
{
    return "请" + std::to_string(std::max<int64_t>(1, seconds)) + "秒后再试";
}

const char* AuthStore::Busy()
{
    return RefuseBusy;
}

// An empty clock returns the store to system time. The lock is needed because NowMs reads m_clock
// while other threads may be at work.
void AuthStore::SetClock(Clock clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

// Takes no lock itself; callers hold m_mutex.
int64_t AuthStore::NowMs() const
{
    const auto now = m_clock ? m_clock() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

// Accepts a bare 11-digit number, or one preceded by +86 or 86, and returns the bare form so that
// all spellings share one row. A plain 86 is dropped only at 13 characters, 2 plus 11.
std::optional<std::string> AuthStore::NormalizePhone(const std::string& phone)
{
    std::string_view digits = phone;
    if (digits.starts_with("+86"))
        digits.remove_prefix(3);
    else if (digits.size() == 13 && digits.starts_with("86"))
        digits.remove_prefix(2);
    // The length test must come first: it keeps the two index accesses inside the string.
    if (digits.size() != 11 || digits[0] != '1' || digits[1] < '3' || digits[1] > '9')
        return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return std::string(digits);
}

bool AuthStore::DeliverSms(const std::string& phone, const std::string& code)
{
    const int fd = ::open(m_smsLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::time_t seconds = static_cast<std::time_t>(NowMs() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const std::string line = std::string(stamp) + " " + phone + " " + code + "\n";
    // O_APPEND makes one write one line even with several writers.
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Close is called before ok is looked at, so the descriptor is released even after a failed or
    // short write.
    return ::close(fd) == 0 && ok;
}

AuthStore::SmsResult AuthStore::RequestCode(const std::string& rawPhone, std::string* refusal)
{
    const auto phone = NormalizePhone(rawPhone);
    if (!phone) {
        SetRefusal(refusal, RefuseBadNumber);
        return SmsResult::BadNumber;
    }

    std::lock_guard lock(m_mutex);
    try {
        const int64_t now = NowMs();
        {
            SQLite::Statement last(*m_db, "SELECT sent_at FROM sms_codes WHERE phone = ?");
            last.bind(1, *phone);
            if (last.executeStep()) {
                const int64_t waitMs = last.getColumn(0).getInt64() + m_config.smsResendInterval.count() - now;
                if (waitMs > 0) {
                    SetRefusal(refusal, TryAgainIn((waitMs + 999) / 1000));
                    return SmsResult::TooSoon;
                }
            }
        }

        const auto code = Crypto::RandomDigits(CodeDigits);
        if (!code) {
            SetRefusal(refusal, RefuseBusy);
            return SmsResult::Error;
        }

        SQLite::Transaction transaction(*m_db);
        SQLite::Statement save(*m_db, "INSERT OR REPLACE INTO sms_codes (phone, code_hash, sent_at, expires_at, "
                                      "attempts_left) VALUES (?, ?, ?, ?, ?)");
        save.bind(1, *phone);
        save.bind(2, CodeHash(*phone, *code));
        save.bind(3, now);
        save.bind(4, now + m_config.smsCodeLifetime.count());
        save.bind(5, m_config.smsMaxAttemptsInAll);
        save.exec();
        // A new code: every address may guess again.
        SQLite::Statement forget(*m_db, "DELETE FROM sms_guesses WHERE phone = ?");
        forget.bind(1, *phone);
        forget.exec();
        // Deliver before committing: a code the player never got must not block the next request.
        if (!DeliverSms(*phone, *code)) {
            std::fprintf(stderr, "auth store: could not write the SMS stand-in file %s\n", m_smsLogPath.c_str());
            SetRefusal(refusal, RefuseBusy);
            return SmsResult::Error;
        }
        transaction.commit();
        return SmsResult::Sent;
    } catch (const std::exception& e) {
        ReportStorageError("RequestCode", e);
        SetRefusal(refusal, RefuseBusy);
        return SmsResult::Error;
    }
}

std::optional<std::string> AuthStore::Login(const std::string& rawPhone, const std::string& code, std::string* refusal,
                                            const std::string& source)
{
    const auto phone = NormalizePhone(rawPhone);
    if (!phone) {
        SetRefusal(refusal, RefuseBadNumber);
        return std::nullopt;
    }

    std::lock_guard lock(m_mutex);
    try {
        const int64_t now = NowMs();
        SQLite::Transaction transaction(*m_db);
        SQLite::Statement find(*m_db, "SELECT code_hash, expires_at, attempts_left FROM sms_codes "
                                      "WHERE phone = ? AND code_hash IS NOT NULL");
        find.bind(1, *phone);
        if (!find.executeStep()) {
            SetRefusal(refusal, RefuseNoCode);
            return std::nullopt;
        }
        const std::string storedHash = find.getColumn(0).getString();
        const int64_t expiresAt = find.getColumn(1).getInt64();
        const int attemptsLeft = find.getColumn(2).getInt();
        find.reset();

        auto burn = [&] {
            SQLite::Statement s(*m_db, "UPDATE sms_codes SET code_hash = NULL, attempts_left = 0 WHERE phone = ?");
            s.bind(1, *phone);
            s.exec();
        };

        if (now >= expiresAt) {
            burn();
            transaction.commit();
            SetRefusal(refusal, RefuseExpired);
            return std::nullopt;
        }
        int wrongHere = 0;
        {
            SQLite::Statement guesses(*m_db, "SELECT wrong FROM sms_guesses WHERE phone = ? AND source = ?");
            guesses.bind(1, *phone);
            guesses.bind(2, source);
            if (guesses.executeStep())
                wrongHere = guesses.getColumn(0).getInt();
        }
        // This address has used its guesses: it may type no more, right or wrong, and costs the
        // code nothing.
        if (wrongHere >= m_config.smsMaxAttempts) {
            SetRefusal(refusal, RefuseBurnt);
            return std::nullopt;
        }
        if (!Crypto::ConstantTimeEquals(storedHash, CodeHash(*phone, code))) {
            SQLite::Statement count(*m_db, "INSERT INTO sms_guesses (phone, source, wrong) VALUES (?, ?, 1) "
                                           "ON CONFLICT (phone, source) DO UPDATE SET wrong = wrong + 1");
            count.bind(1, *phone);
            count.bind(2, source);
            count.exec();
            if (attemptsLeft <= 1) {
                burn();
                SetRefusal(refusal, RefuseBurnt);
            } else {
                SQLite::Statement s(*m_db, "UPDATE sms_codes SET attempts_left = ? WHERE phone = ?");
                s.bind(1, attemptsLeft - 1);
                s.bind(2, *phone);
                s.exec();
                SetRefusal(refusal, wrongHere + 1 >= m_config.smsMaxAttempts ? RefuseBurnt : RefuseWrong);
            }
            transaction.commit();
            return std::nullopt;
        }

        const auto tokenBytes = Crypto::RandomBytes(TokenBytes);
        if (!tokenBytes) {
            SetRefusal(refusal, RefuseBusy);
            return std::nullopt;
        }
        const std::string token = Crypto::Hex(*tokenBytes);

        burn();
        SQLite::Statement forget(*m_db, "DELETE FROM sms_guesses WHERE phone = ?");
        forget.bind(1, *phone);
        forget.exec();
        SQLite::Statement purge(*m_db, "DELETE FROM sessions WHERE expires_at <= ?");
        purge.bind(1, now);
        purge.exec();
        SQLite::Statement save(*m_db, "INSERT INTO sessions (token_hash, phone, created_at, expires_at) "
                                      "VALUES (?, ?, ?, ?)");
        save.bind(1, Crypto::Sha256Hex(token));
        save.bind(2, *phone);
        save.bind(3, now);
        save.bind(4, now + m_config.tokenLifetime.count());
        save.exec();
        transaction.commit();
        return token;
    } catch (const std::exception& e) {
        ReportStorageError("Login", e);
        SetRefusal(refusal, RefuseBusy);
        return std::nullopt;
    }
}

// An empty, unknown or expired token and a storage error all give nullopt; only the storage error
// leaves a trace, on stderr.
std::optional<std::string> AuthStore::PhoneForToken(const std::string& token)
{
    if (token.empty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    try {
        SQLite::Statement find(*m_db, "SELECT phone, expires_at FROM sessions WHERE token_hash = ?");
        find.bind(1, Crypto::Sha256Hex(token));
        // The order matters: the expiry column may be read only once a row has been found.
        if (!find.executeStep() || find.getColumn(1).getInt64() <= NowMs())
            return std::nullopt;
        return find.getColumn(0).getString();
    } catch (const std::exception& e) {
        ReportStorageError("PhoneForToken", e);
        return std::nullopt;
    }
}
