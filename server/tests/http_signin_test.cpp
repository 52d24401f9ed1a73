/*
 * Requests SMS codes and exchanges them for login tokens over the HTTP API, the way a client
 * would. The code is read back from the SMS log, and the token is checked directly against the
 * AuthStore. The last test covers port conflicts between instances that share an address.
 */
#include "http/HttpLib.h"
#include <gtest/gtest.h>

#include <filesystem>

#include "support/HttpWorld.h"

namespace fs = std::filesystem;

namespace {
const char* const Host = "127.0.0.181";

class HttpSignInTest : public HttpWorld
{
  protected:
    HttpSignInTest() : HttpWorld(Host) {}

    // Services are running before each test body, so the port test already has a first instance to
    // collide with.
    void SetUp() override { StartServices(); }

    // The target is sent as given, so callers percent-encode it themselves.
    httplib::Result Get(const std::string& target)
    {
        httplib::Client client(Host, config.apiPort);
        return client.Get(target.c_str());
    }

    std::string LastCode(const std::string& phone) { return LastSmsCode(dir / "sms.log", phone); }
};
} // namespace

TEST_F(HttpSignInTest, RequestCodeThenLoginGivesATokenTheGameServerAccepts)
{
    // The client percent-encodes every value, '+' included.
    auto sent = Get("/api/smsRequest?phone=%2B8613800138000");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    EXPECT_EQ(sent->body, "0");
    EXPECT_EQ(sent->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    // Requested with +86 in front, looked up and used without it: both spellings must mean the
    // same phone.
    const std::string code = LastCode("13800138000");
    ASSERT_EQ(code.size(), 6u);

    auto login = Get("/api/login?phone=13800138000&code=" + code);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);
    ASSERT_NE(login->body, "1");
    EXPECT_EQ(auth->PhoneForToken(login->body), "13800138000");
    EXPECT_EQ(login->body.find(code), std::string::npos);

    // A code works once; the second login with it is refused.
    auto again = Get("/api/login?phone=13800138000&code=" + code);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "1");
}

TEST_F(HttpSignInTest, RefusalsArePlainChineseSentencesAndLoginFailuresAreAlwaysOne)
{
    // The escapes are two Chinese characters in UTF-8, followed by digits.
    auto bad = Get("/api/smsRequest?phone=%E6%89%8B%E6%9C%BA12345678");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 200);
    EXPECT_EQ(bad->body, "手机号格式不正确");

    auto missing = Get("/api/smsRequest");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->body, "手机号格式不正确");

    ASSERT_EQ(Get("/api/smsRequest?phone=13900139000")->body, "0");
    EXPECT_EQ(Get("/api/smsRequest?phone=13900139000")->body, "请60秒后再试");

    const std::string code = LastCode("13900139000");
    // Picks a code sure to differ from the real one, even if that happens to be 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // Whatever the reason, a refusal must read as "1": any other body would be stored as the token.
    const std::string refused[] = {"/api/login?phone=13900139000&code=" + wrong,
                                   "/api/login?phone=13900139000",
                                   "/api/login?code=" + code,
                                   "/api/login?phone=123&code=" + code,
                                   "/api/login?phone=13700137000&code=" + code,
                                   "/api/login?phone=13900139000&code=%zz"};
    for (const auto& target : refused) {
        auto reply = Get(target);
        ASSERT_TRUE(reply) << target;
        EXPECT_EQ(reply->status, 200) << target;
        EXPECT_EQ(reply->body, "1") << target;
    }
    EXPECT_EQ(Get("/api/nothing")->status, 404);
}

TEST_F(HttpSignInTest, StartFailsCleanlyWhenAPortIsTaken)
{
    // Same config as the running instance, so the API port is already taken.
    HttpServices second(config, *auth);
    std::string error;
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(error.find("19899"), std::string::npos) << error;

    ServerConfig other = config;
    other.apiPort = 19900; // the content port is still the first instance's
    // Its API port 19900 is free and gets bound; the failure comes afterwards, at the content
    // port.
    HttpServices third(other, *auth);
    EXPECT_FALSE(third.Start(&error));
    EXPECT_NE(error.find("18898"), std::string::npos) << error;
    // The port it did bind before failing must be free again.
    third.Stop();
    httplib::Server probe;
    // Replaces the library's default socket options. SO_REUSEADDR tolerates lingering closed
    // connections, while a listener still holding the port makes the bind fail.
    probe.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    EXPECT_TRUE(probe.bind_to_port(Host, 19900));
}
