#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "auth/AuthStore.h"
#include "support/SmsLog.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
class AuthStoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/zishi-auth-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        config.dataDir = dir;
        Open();
    }

    void TearDown() override
    {
        // Close the store before its files are deleted under it.
        store.reset();
        fs::remove_all(dir);
    }

    void Open()
    {
        // The old store goes first. Otherwise the new one would be built on the same directory
        // while the old one was still open.
        store.reset();
        store = std::make_unique<AuthStore>(config);
        // The lambda reads now at each call, so later changes to it take effect at once. A new
        // store needs the clock set again.
        store->SetClock([this] { return now; });
    }

    std::string LastCode(const std::string& phone) { return LastSmsCode(fs::path(dir) / "sms.log", phone); }

    // Gives a code certain to be wrong: 000000, unless that happens to be the real one, in which
    // case 111111.
    std::string WrongCode(const std::string& phone) { return LastCode(phone) == "000000" ? "111111" : "000000"; }

    std::string dir;
    ServerConfig config;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::unique_ptr<AuthStore> store;
};

const std::string Phone = "13800138000";
} // namespace

TEST_F(AuthStoreTest, CodeFromTheStandInSignsInOnceAndTheTokenNamesThePhone)
{
    std::string refusal;
    ASSERT_EQ(store->RequestCode(Phone, &refusal), AuthStore::SmsResult::Sent);
    const std::string code = LastCode(Phone);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), ::isdigit));

    const auto token = store->Login(Phone, code, &refusal);
    ASSERT_TRUE(token);
    EXPECT_NE(*token, "1");
    EXPECT_GE(token->size(), 64u);
    EXPECT_EQ(store->PhoneForToken(*token), Phone);

    EXPECT_FALSE(store->Login(Phone, code, &refusal)) << "a code works once";
    // One extra character must make a token unknown, so a matching prefix is not enough.
    EXPECT_FALSE(store->PhoneForToken(*token + "0"));
    EXPECT_FALSE(store->PhoneForToken(""));

    struct stat info
    {
    };
    ASSERT_EQ(stat((fs::path(dir) / "sms.log").c_str(), &info), 0);
    // The mask keeps the permission bits: the log holds codes in plain text, so only its owner may
    // read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AuthStoreTest, EverySpellingOfANumberIsTheSameAccount)
{
    ASSERT_EQ(store->RequestCode("+8613800138000", nullptr), AuthStore::SmsResult::Sent);
    // TooSoon shows that the interval is counted per account and not per spelling: the number with
    // +86 has already used it up. The login below then uses the bare form.
    EXPECT_EQ(store->RequestCode("8613800138000", nullptr), AuthStore::SmsResult::TooSoon);
    const auto token = store->Login(Phone, LastCode(Phone), nullptr);
    ASSERT_TRUE(token);
    EXPECT_EQ(store->PhoneForToken(*token), Phone);
}

TEST_F(AuthStoreTest, BadNumbersAreRefusedAndNothingIsSent)
{
    // Covers empty text, ten and twelve digits, a wrong first or second digit, a letter, another
    // country prefix, embedded spaces and full-width digits.
    const char* const bad[] = {"",
                               "1380013800",
                               "138001380001",
                               "23800138000",
                               "12800138000",
                               "1380013800a",
                               "+85213800138000",
                               "+86 13800138000",
                               "138 0013 8000",
                               "１３８００１３８０００"};
    for (const char* phone : bad) {
        std::string refusal;
        EXPECT_EQ(store->RequestCode(phone, &refusal), AuthStore::SmsResult::BadNumber) << phone;
        EXPECT_EQ(refusal, "手机号格式不正确") << phone;
        EXPECT_FALSE(store->Login(phone, "123456", nullptr)) << phone;
    }
    // The directory is new for this test, so a missing log proves that none of the numbers led to
    // a message.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "sms.log"));
}

TEST_F(AuthStoreTest, ANumberMayAskOncePerInterval)
{
    std::string refusal;
    ASSERT_EQ(store->RequestCode(Phone, &refusal), AuthStore::SmsResult::Sent);
    const std::string first = LastCode(Phone);

    now += 1s;
    EXPECT_EQ(store->RequestCode(Phone, &refusal), AuthStore::SmsResult::TooSoon);
    // One second of the 60-second interval has gone by, which leaves 59.
    EXPECT_EQ(refusal, "请59秒后再试");
    EXPECT_EQ(store->RequestCode("13900139000", nullptr), AuthStore::SmsResult::Sent) << "other numbers unaffected";

    // Now exactly 60 seconds after the first request: the end of the interval already counts as
    // allowed.
    now += 59s;
    EXPECT_EQ(store->RequestCode(Phone, &refusal), AuthStore::SmsResult::Sent);
    const std::string second = LastCode(Phone);
    // Two random codes can come out equal, and then the first one would rightly be accepted.
    if (second != first) {
        EXPECT_FALSE(store->Login(Phone, first, nullptr)) << "a new code replaces the old one";
    }
    EXPECT_TRUE(store->Login(Phone, second, nullptr));
}

TEST_F(AuthStoreTest, WrongCodesUseUpTheAttemptsThenTheCodeIsBurnt)
{
    config.smsMaxAttempts = 3;
    // The store was built in SetUp with the earlier limit, so it is opened again to take the new
    // one.
    Open();
    ASSERT_EQ(store->RequestCode(Phone, nullptr), AuthStore::SmsResult::Sent);
    const std::string code = LastCode(Phone);
    std::string refusal;

    EXPECT_FALSE(store->Login(Phone, WrongCode(Phone), &refusal));
    EXPECT_EQ(refusal, "验证码错误");
    EXPECT_FALSE(store->Login(Phone, WrongCode(Phone), &refusal));
    // The third wrong try reaches the limit of 3, and the message changes from a plain error to
    // asking for a new code.
    EXPECT_FALSE(store->Login(Phone, WrongCode(Phone), &refusal));
    EXPECT_EQ(refusal, "验证码错误次数过多，请重新获取");
    EXPECT_FALSE(store->Login(Phone, code, &refusal)) << "the right code after the last attempt is too late";

    now += 60s;
    ASSERT_EQ(store->RequestCode(Phone, nullptr), AuthStore::SmsResult::Sent);
    EXPECT_FALSE(store->Login(Phone, WrongCode(Phone), nullptr));
    EXPECT_TRUE(store->Login(Phone, LastCode(Phone), nullptr)) << "a fresh code has fresh attempts";
}

TEST_F(AuthStoreTest, WrongCodesCountPerAddressAndInAll)
{
    config.smsMaxAttempts = 3;
    config.smsMaxAttemptsInAll = 7;
    Open();
    ASSERT_EQ(store->RequestCode(Phone, nullptr), AuthStore::SmsResult::Sent);
    const std::string code = LastCode(Phone);
    std::string refusal;
    // One address uses its guesses: it is done, the owner of the phone elsewhere is not.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(store->Login(Phone, WrongCode(Phone), &refusal, "198.51.100.7"));
    EXPECT_EQ(refusal, "验证码错误次数过多，请重新获取");
    EXPECT_FALSE(store->Login(Phone, code, &refusal, "198.51.100.7")) << "that address may type no more";
    EXPECT_TRUE(store->Login(Phone, code, &refusal, "203.0.113.9")) << refusal;

    // All addresses together: the code burns after seven wrong ones, for everybody.
    now += 60s;
    ASSERT_EQ(store->RequestCode(Phone, nullptr), AuthStore::SmsResult::Sent);
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < (a < 2 ? 3 : 1); ++i)
            EXPECT_FALSE(store->Login(Phone, WrongCode(Phone), nullptr, "198.51.100." + std::to_string(a)));
    EXPECT_FALSE(store->Login(Phone, LastCode(Phone), &refusal, "203.0.113.9"));
    EXPECT_EQ(refusal, "请先获取验证码");

    // A new code forgets every address's guesses.
    now += 60s;
    ASSERT_EQ(store->RequestCode(Phone, nullptr), AuthStore::SmsResult::Sent);
    EXPECT_TRUE(store->Login(Phone, LastCode(Phone), nullptr, "198.51.100.0"));
}

TEST_F(AuthStoreTest, CodesAndTokensExpire)
{
    ASSERT_EQ(store->RequestCode(Phone, nullptr), AuthStore::SmsResult::Sent);
    // Lands exactly on the end of the lifetime, which already counts as expired; the second half
    // of the test shows that one millisecond less is accepted.
    now += config.smsCodeLifetime;
    std::string refusal;
    EXPECT_FALSE(store->Login(Phone, LastCode(Phone), &refusal));
    EXPECT_EQ(refusal, "验证码已过期，请重新获取");

    ASSERT_EQ(store->RequestCode(Phone, nullptr), AuthStore::SmsResult::Sent);
    now += config.smsCodeLifetime - 1ms;
    const auto token = store->Login(Phone, LastCode(Phone), nullptr);
    ASSERT_TRUE(token);

    // The token's lifetime runs from the login, where now last stood. It holds one millisecond
    // before the end and fails at the end itself.
    now += config.tokenLifetime - 1ms;
    EXPECT_EQ(store->PhoneForToken(*token), Phone);
    now += 1ms;
    EXPECT_FALSE(store->PhoneForToken(*token));
}

TEST_F(AuthStoreTest, TokensSurviveARestartAndAreStoredOnlyAsHashes)
{
    ASSERT_EQ(store->RequestCode(Phone, nullptr), AuthStore::SmsResult::Sent);
    const std::string code = LastCode(Phone);
    const auto token = store->Login(Phone, code, nullptr);
    ASSERT_TRUE(token);

    Open();
    EXPECT_EQ(store->PhoneForToken(*token), Phone);
    store.reset();

    // Read every byte SQLite keeps for the store, the write-ahead log included.
    std::string everything;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Matching by prefix also picks up the files SQLite names after the database, such as
        // auth.db-wal.
        if (entry.path().filename().string().starts_with("auth.db")) {
            std::ifstream in(entry.path(), std::ios::binary);
            everything += std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    // Without this, finding no files would let the two searches below pass without checking
    // anything.
    ASSERT_FALSE(everything.empty());
    EXPECT_EQ(everything.find(*token), std::string::npos);
    EXPECT_EQ(everything.find(code), std::string::npos);

    struct stat info
    {
    };
    ASSERT_EQ(stat((fs::path(dir) / "auth.db").c_str(), &info), 0);
    // Group and others must have no access at all; the owner's bits are not checked.
    EXPECT_EQ(info.st_mode & 0077, 0u);
}
