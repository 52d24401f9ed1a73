#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/HttpWorld.h"
#include "support/RawHttp.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
const char* const Host = "127.0.0.184";

// Source addresses of this test's own: 127.184.<a>.<b>.
std::string Source(int a, int b)
{
    return "127.184." + std::to_string(a) + "." + std::to_string(b);
}

// True when the server closed the connection (or answered and closed) within the time.
bool ClosedWithin(int sock, std::chrono::milliseconds within)
{
    const auto end = Clock::now() + within;
    char buffer[512];
    while (Clock::now() < end) {
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                return true;
        }
    }
    return false;
}

class HttpLimitsTest : public HttpWorld
{
  protected:
    HttpLimitsTest() : HttpWorld(Host)
    {
        config.contentDir = (dir / "content").string();
        fs::create_directories(dir / "content" / "Announcement");
        std::ofstream(dir / "content" / "Announcement" / "0.txt") << "公告";
        config.ossAccessKeyId = "LTAItestkeyid00000000001";
        config.ossAccessKeySecret = "testsecret00000000000000000001";
    }

    // A sign-in by a player of their own address: the code requested, read and typed.
    std::string SignIn(const std::string& phone, const std::string& source)
    {
        if (RawGet(Host, config.apiPort, "/api/smsRequest?phone=" + phone, source).body != "0")
            return {};
        const std::string code = LastSmsCode(dir / "sms.log", phone);
        return RawGet(Host, config.apiPort, "/api/login?phone=" + phone + "&code=" + code, source).body;
    }

    std::vector<int> held;
    ~HttpLimitsTest() override
    {
        for (int s : held)
            close(s);
    }
};
} // namespace

TEST_F(HttpLimitsTest, IdleAndTricklingConnectionsHoldNoService)
{
    StartServices();
    // 500 on the sign-in API and 150 on each of the others, from 65 addresses: half say nothing,
    // half send a request head one byte every 200 ms. On the object store a few also send whole
    // upload heads and then trickle the body.
    std::vector<int> tricklers;
    int n = 0;
    for (auto [port, count] : {std::pair{config.apiPort, 500}, {config.contentPort, 150}, {config.ossPort, 150}})
        for (int i = 0; i < count; ++i, ++n) {
            const int sock = RawConnect(Host, port, Source(1 + n / 10, 1 + n % 10));
            ASSERT_GE(sock, 0) << n;
            held.push_back(sock);
            if (i % 2)
                tricklers.push_back(sock);
        }
    for (int i = 0; i < 8; ++i) {
        const int sock = RawConnect(Host, config.ossPort, Source(100, 1));
        const std::string head = "PUT /brindlecove/stock/1.jpg HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n";
        send(sock, head.data(), head.size(), MSG_NOSIGNAL);
        held.push_back(sock);
        tricklers.push_back(sock);
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const std::string request = "GET /api/smsRequest?phone=13800000000 HTTP/1.1\r\nHost: x\r\n";
        for (size_t at = 0; !stop; at = (at + 1) % request.size()) {
            for (int sock : tricklers)
                send(sock, &request[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        const std::string token = SignIn("1380013800" + std::to_string(round), Source(200, 1 + round));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "round " << round;
        ASSERT_EQ(token.size(), 64u) << "round " << round << ": " << token;
        EXPECT_TRUE(auth->PhoneForToken(token));
    }
    auto start = Clock::now();
    EXPECT_EQ(RawGet(Host, config.contentPort, "/Announcement/0.txt", Source(201, 1)).body, "公告");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    start = Clock::now();
    EXPECT_EQ(RawGet(Host, config.ossPort, "/brindlecove/stock/1.jpg", Source(201, 2)).status, 404);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    stop = true;
    trickle.join();
}

TEST_F(HttpLimitsTest, AHeadMustArriveWithinItsDeadline)
{
    config.httpHeadTimeout = std::chrono::milliseconds(1000);
    StartServices();
    const int idle = RawConnect(Host, config.apiPort, Source(1, 1));
    const int trickler = RawConnect(Host, config.apiPort, Source(1, 2));
    const auto start = Clock::now();
    std::thread trickle([&] {
        for (int i = 0; i < 15; ++i) {
            send(trickler, "G", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    EXPECT_TRUE(ClosedWithin(idle, std::chrono::milliseconds(2500)));
    EXPECT_TRUE(ClosedWithin(trickler, std::chrono::milliseconds(2500))) << "sending a byte now and then buys nothing";
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
    trickle.join();
    close(idle);
    close(trickler);

    // A kept-alive connection gets the same time for its next request.
    const int keep = RawConnect(Host, config.apiPort, Source(1, 3));
    const std::string request = "GET /api/smsRequest HTTP/1.1\r\nHost: x\r\n\r\n";
    send(keep, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[1024];
    EXPECT_GT(recv(keep, buffer, sizeof buffer, 0), 0);
    EXPECT_TRUE(ClosedWithin(keep, std::chrono::milliseconds(2500)));
    close(keep);
}

namespace {
// A connection whose request is whole but for a large body it never sends: it has a worker, or
// waits for one, until its request's deadline.
int Busy(const std::string& source, int port)
{
    const int sock = RawConnect(Host, port, source);
    const std::string head = "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
    send(sock, head.data(), head.size(), MSG_NOSIGNAL);
    return sock;
}
} // namespace

TEST_F(HttpLimitsTest, OneAddressHoldsAtMostSixteenConnections)
{
    StartServices();
    // Sixteen requests under way fill an address; one more is refused.
    for (int i = 0; i < 16; ++i)
        held.push_back(Busy(Source(2, 1), config.apiPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int over = RawConnect(Host, config.apiPort, Source(2, 1));
    EXPECT_TRUE(ClosedWithin(over, std::chrono::milliseconds(300))) << "a seventeenth from the same address";
    close(over);
    EXPECT_EQ(SignIn("13800138009", Source(2, 2)).size(), 64u) << "another address is served";
    for (int s : held)
        close(s);
    held.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(SignIn("13800138010", Source(2, 1)).size(), 64u) << "and this one again once it let go";

    // Connections that send nothing hold no place: the oldest makes room for each newcomer.
    for (int i = 0; i < 40; ++i)
        held.push_back(RawConnect(Host, config.apiPort, Source(2, 3)));
    int closed = 0;
    for (int s : held)
        closed += ClosedWithin(s, std::chrono::milliseconds(20));
    EXPECT_EQ(closed, 24) << "the 24 oldest of 40 idle connections";
    const auto start = Clock::now();
    EXPECT_EQ(SignIn("13800138014", Source(2, 3)).size(), 64u) << "a player of the full address";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(HttpLimitsTest, SignInRateLimitsHoldAndANormalPlayerIsNeverRefused)
{
    config.smsResendInterval = std::chrono::milliseconds(0);
    config.smsBurstTotal = 100; // the limit for all addresses together has its own test
    StartServices();
    // Players as they are: a code, a mistyped code, the right one; a second code later.
    for (int p = 0; p < 3; ++p) {
        const std::string phone = "1390000000" + std::to_string(p), source = Source(3, 1 + p);
        ASSERT_EQ(RawGet(Host, config.apiPort, "/api/smsRequest?phone=" + phone, source).body, "0");
        EXPECT_EQ(RawGet(Host, config.apiPort, "/api/login?phone=" + phone + "&code=x", source).body, "1");
        ASSERT_EQ(RawGet(Host, config.apiPort, "/api/smsRequest?phone=" + phone, source).body, "0");
        const std::string code = LastSmsCode(dir / "sms.log", phone);
        EXPECT_EQ(RawGet(Host, config.apiPort, "/api/login?phone=" + phone + "&code=" + code, source).body.size(), 64u);
    }

    // One address asking codes for number after number: five, then the player's wait text.
    int sent = 0;
    std::string refusal;
    for (int i = 0; i < 8; ++i) {
        const std::string body =
            RawGet(Host, config.apiPort, "/api/smsRequest?phone=1370000000" + std::to_string(i), Source(4, 1)).body;
        if (body == "0")
            ++sent;
        else
            refusal = body;
    }
    EXPECT_EQ(sent, 5);
    EXPECT_TRUE(refusal.starts_with("请") && refusal.ends_with("秒后再试")) << refusal;

    // Guesses from one address: ten reach the store, the eleventh is refused before it, so the
    // code it carried still works for its player.
    std::vector<std::string> phones;
    for (int i = 0; i < 11; ++i) {
        phones.push_back("136000000" + std::to_string(10 + i));
        ASSERT_EQ(RawGet(Host, config.apiPort, "/api/smsRequest?phone=" + phones.back(), Source(5, 1 + i)).body, "0");
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(RawGet(Host, config.apiPort, "/api/login?phone=" + phones[i] + "&code=000000", Source(6, 1)).body,
                  "1");
    const std::string code = LastSmsCode(dir / "sms.log", phones[10]);
    EXPECT_EQ(RawGet(Host, config.apiPort, "/api/login?phone=" + phones[10] + "&code=" + code, Source(6, 1)).body, "1");
    EXPECT_EQ(
        RawGet(Host, config.apiPort, "/api/login?phone=" + phones[10] + "&code=" + code, Source(5, 11)).body.size(),
        64u);
}

TEST_F(HttpLimitsTest, CodesForAllAddressesTogetherAreRationed)
{
    StartServices();
    // Twenty codes at once, then one a second, however many addresses ask.
    int sent = 0, busy = 0;
    const auto start = Clock::now();
    for (int i = 0; i < 40; ++i) {
        const std::string body =
            RawGet(Host, config.apiPort, "/api/smsRequest?phone=135000000" + std::to_string(10 + i), Source(7, 1 + i))
                .body;
        sent += body == "0";
        busy += body == "服务器繁忙，请稍后再试";
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(sent, 20);
    EXPECT_LE(sent, 20 + static_cast<int>(seconds) + 1);
    EXPECT_EQ(sent + busy, 40);
}

TEST_F(HttpLimitsTest, AHeadOverSixteenKibibytesGets431OnEveryService)
{
    StartServices();
    // A cookie long enough to pass 16 KiB with the rest of the head, and one that stays under it.
    auto statusOf = [&](int port, size_t cookie) {
        const int sock = RawConnect(Host, port, Source(3, 1));
        const std::string head = "GET /x HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(cookie, 'c') + "\r\n\r\n";
        send(sock, head.data(), head.size(), MSG_NOSIGNAL);
        std::string reply(64, '\0');
        const ssize_t n = recv(sock, reply.data(), reply.size(), 0);
        close(sock);
        return n >= 12 ? reply.substr(9, 3) : std::string("no answer");
    };
    for (int port : {config.apiPort, config.contentPort, config.ossPort}) {
        EXPECT_EQ(statusOf(port, 17 * 1024), "431") << port << ": whole in one read";
        EXPECT_EQ(statusOf(port, 64 * 1024), "431") << port << ": still arriving at the limit";
        EXPECT_NE(statusOf(port, 15 * 1024), "431") << port;
    }
}

TEST_F(HttpLimitsTest, ConnectionsAreCappedInAllOverEveryAddress)
{
    config.httpMaxConnections = 20;
    StartServices();
    // Requests under way from two addresses fill the total; a third address is turned away too.
    for (int i = 0; i < 20; ++i)
        held.push_back(Busy(Source(4, i < 10 ? 1 : 2), config.apiPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int over = RawConnect(Host, config.apiPort, Source(4, 3));
    EXPECT_TRUE(ClosedWithin(over, std::chrono::milliseconds(300))) << "one over the total";
    close(over);
    EXPECT_FALSE(ClosedWithin(held.back(), std::chrono::milliseconds(100))) << "the last within the total";
    // The first is with a worker, which sees it go at once.
    close(held.front());
    held.erase(held.begin());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(RawGet(Host, config.apiPort, "/api/smsRequest?phone=13800138011", Source(4, 3)).body, "0")
        << "a place freed is served";
}

TEST_F(HttpLimitsTest, TheRestOfARequestMustArriveWithinItsDeadline)
{
    config.httpRequestTimeout = std::chrono::milliseconds(1000);
    StartServices();
    // A body too large to wait for before a worker takes it, then sent a byte now and then.
    const int sock = RawConnect(Host, config.apiPort, Source(5, 1));
    const std::string head = "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
    send(sock, head.data(), head.size(), MSG_NOSIGNAL);
    const auto start = Clock::now();
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        while (!stop) {
            send(sock, "x", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    EXPECT_TRUE(ClosedWithin(sock, std::chrono::milliseconds(3000))) << "a trickled body holds a worker for good";
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
    stop = true;
    trickle.join();
    close(sock);
}

TEST_F(HttpLimitsTest, EightWorkersAndAtMostTwoForOneAddress)
{
    config.httpRequestTimeout = std::chrono::milliseconds(2000);
    StartServices();
    // A request whose body is too large to wait for: a worker takes it and waits for a body that
    // never comes, until the request's deadline.
    auto stuck = [&](const std::string& source) {
        const int sock = RawConnect(Host, config.apiPort, source);
        const std::string head = "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
        send(sock, head.data(), head.size(), MSG_NOSIGNAL);
        held.push_back(sock);
    };
    auto timedSignIn = [&](const std::string& phone, const std::string& source) {
        const auto start = Clock::now();
        EXPECT_EQ(SignIn(phone, source).size(), 64u) << source;
        return Clock::now() - start;
    };

    for (int i = 0; i < 8; ++i)
        stuck(Source(6, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(timedSignIn("13800138012", Source(6, 9)), std::chrono::milliseconds(1000))
        << "one address's eight requests hold two workers, not all eight";
    for (int s : held)
        close(s);
    held.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // the stuck ones time out

    for (int a = 2; a <= 5; ++a)
        for (int i = 0; i < 2; ++i)
            stuck(Source(6, a));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(timedSignIn("13800138013", Source(6, 9)), std::chrono::milliseconds(1000))
        << "four addresses with two each hold all eight workers until their deadline";
}
