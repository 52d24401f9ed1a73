// Hostile and slow peers against the real server under a 2 GiB address-space limit: peers that never
// read, allow no window, reconnect without end, hold idle slots, flood pings or burn sign-in codes.
// Through each attack and after it, a player from another address (and from the attacker's own, where
// the attack would lock that address out) connects, signs in and is answered within a second; memory
// and threads come back within their bounds, and SIGTERM ends the process within five seconds.
// Every attack runs against a plaintext server and against one with TLS on every port, where the
// attackers speak TLS too, and where a connection that never starts or finishes its handshake is one
// that never proved itself: it holds its slot no longer than a silent plaintext connection.
#include <grpcpp/create_channel_posix.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "main.grpc.pb.h"
#include "support/Http2Flood.h"
#include "support/RawHttp.h"
#include "support/ServerProcess.h"
#include "support/SmsLog.h"
#include "support/TestPki.h"

namespace pb = com::brindlecove::grpc::service;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {
const char* const Host = "127.0.0.186";
const int GrpcPort = 19860, ApiPort = 19861;
const char* const Phone = "13700008888";
const char* const Auth = "/com.brindlecove.grpc.service.Account/auth";
const char* const GetStock = "/com.brindlecove.grpc.service.Stock/getStock";
const char* const AllTopics = "/com.brindlecove.grpc.service.Topic/getAllTopicInfo";
constexpr size_t AddressSpace = size_t(2) << 30;
// What an idle server grows by at most once a flood is over (RULES.md).
constexpr size_t MemoryBound = size_t(64) << 20;
// gRPC's own threads grow with the cores (its executor up to two a core), not with the load.
const size_t ThreadBound = 48 + 4 * std::thread::hardware_concurrency();

// Source addresses of this test's own: 127.186.<a>.<b>.
std::string Source(int a, int b)
{
    return "127.186." + std::to_string(a) + "." + std::to_string(b);
}

std::string AuthMessage(const std::string& token)
{
    // Token.token, field 2.
    std::string message = std::string(1, '\x12') + static_cast<char>(token.size()) + token;
    return message;
}

// The parameter: whether the server speaks TLS on every port.
class Attack : public ::testing::TestWithParam<bool>
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zishi-attack-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        token = MintTokens(dir, {Phone}).at(0);
        std::vector<std::string> args{"--data",         dir,
                                      "--host",         Host,
                                      "--grpc-port",    std::to_string(GrpcPort),
                                      "--api-port",     std::to_string(ApiPort),
                                      "--content-port", "19862",
                                      "--oss-port",     "19863"};
        if (GetParam()) {
            const TestPki::Pem leaf = pki.Issue({{Host}});
            ASSERT_TRUE(TestPki::Write(dir + "/server.crt", leaf.cert) &&
                        TestPki::Write(dir + "/server.key", leaf.key));
            args.insert(args.end(), {"--tls-cert", dir + "/server.crt", "--tls-key", dir + "/server.key"});
            authority = pki.AuthorityPem();
        }
        server = std::make_unique<ServerProcess>(args, AddressSpace);
        ASSERT_TRUE(server->Start()) << "ZISHI_SERVER_BIN is not set";
        ASSERT_TRUE(WaitForPort(Host, GrpcPort, 20));
        ASSERT_TRUE(WaitForPort(Host, ApiPort, 20));
        for (int i = 0; i < 50 && !Answered(Source(9, 9)); ++i)
            std::this_thread::sleep_for(100ms);
        baseline = server->ResidentBytes();
    }

    void TearDown() override
    {
        StopAttack();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A player on a new connection from `source` signs in and reads their account, within a second.
    // Under a churn of silent sockets from the player's own address, a TLS client can lose its slot
    // before its hello arrives (RULES.md), as Get below; it tries again, within the same second.
    bool Answered(const std::string& source)
    {
        const auto deadline = std::chrono::system_clock::now() + 1s;
        for (int attempt = 0; attempt < (authority.empty() ? 1 : 3); ++attempt)
            if (SignsInAndReads(source, deadline))
                return std::chrono::system_clock::now() < deadline;
        return false;
    }
    bool SignsInAndReads(const std::string& source, std::chrono::system_clock::time_point deadline)
    {
        const int fd = Connect(GrpcPort, source);
        if (fd < 0)
            return false;
        auto channel = grpc::CreateInsecureChannelFromFd("zishi", fd);
        auto account = pb::Account::NewStub(channel);
        {
            grpc::ClientContext ctx;
            ctx.set_deadline(deadline);
            pb::Token t;
            t.set_token(token);
            pb::Code code;
            if (!account->auth(&ctx, t, &code).ok() || code.code() != 0)
                return false;
        }
        grpc::ClientContext ctx;
        ctx.set_deadline(deadline);
        pb::AccountInfo info;
        return account->getInfo(&ctx, pb::Void(), &info).ok() && info.phone() == Phone;
    }

    // A connection from `source` that speaks the port's own protocol, through TLS where it is on.
    int Connect(int port, const std::string& source) const
    {
        const int fd = RawConnect(Host, port, source);
        if (fd < 0 || authority.empty())
            return fd;
        return TlsTunnel(fd, authority, Host, port == GrpcPort ? "h2" : "http/1.1");
    }
    // An attacker's HTTP/2 connection, over TLS where it is on.
    Http2Flood::Options Over(Http2Flood::Options options) const
    {
        options.tlsAuthority = authority;
        return options;
    }
    RawReply Get(const std::string& target, const std::string& source) const
    {
        RawReply reply = RawGet(Host, ApiPort, target, source, authority);
        // Under a churn of silent sockets from its own address, a TLS client can lose its slot in
        // the fraction of a millisecond before its hello arrives (a plaintext request is there at
        // once); a player sees the failure and tries again, and once the hello is in, the slot is
        // kept. The time the tests allow covers the tries.
        for (int again = 0; !authority.empty() && reply.status == 0 && again < 3; ++again)
            reply = RawGet(Host, ApiPort, target, source, authority);
        return reply;
    }

    // The attack runs on its own threads until StopAttack; each body is called again until then.
    void StartAttack(int threads, std::function<void(int thread)> body)
    {
        for (int i = 0; i < threads; ++i)
            attackers.emplace_back([this, body, i] {
                while (!stop)
                    body(i);
            });
    }

    void StopAttack()
    {
        stop = true;
        for (auto& a : attackers)
            a.join();
        attackers.clear();
        stop = false;
    }

    // Players are answered while the attack runs: five in a row from each source, a few apart.
    void ExpectServedDuring(const char* attack, const std::vector<std::string>& sources)
    {
        std::this_thread::sleep_for(1500ms); // the attack under way
        for (int round = 0; round < 5; ++round) {
            for (const auto& source : sources)
                EXPECT_TRUE(Answered(source)) << "during " << attack << ", from " << source << ", round " << round;
            std::this_thread::sleep_for(300ms);
        }
    }

    // After the attack: answered, memory back within its bound in 30 s, threads within theirs, and
    // SIGTERM ends the server.
    void ExpectRecovered(const char* attack, const std::vector<std::string>& sources)
    {
        ASSERT_TRUE(server->Alive()) << attack << " took the server down";
        for (const auto& source : sources)
            EXPECT_TRUE(Answered(source)) << "after " << attack << ", from " << source;
        size_t resident = 0;
        for (int i = 0; i < 300; ++i) {
            resident = server->ResidentBytes();
            if (resident < baseline + MemoryBound)
                break;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_LT(resident, baseline + MemoryBound)
            << attack << ": " << (resident >> 20) << " MiB resident 30 s on, " << (baseline >> 20) << " MiB before";
        EXPECT_LE(server->Threads(), ThreadBound) << attack;
        EXPECT_TRUE(server->TerminatesWithin(5s)) << "SIGTERM after " << attack;
    }

    TestPki pki;
    std::string authority; // the PEM clients trust, when the server speaks TLS
    std::string dir, token;
    std::unique_ptr<ServerProcess> server;
    size_t baseline = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> closed{0}; // attackers' connections the server closed
    std::vector<std::thread> attackers;
};
} // namespace

TEST_P(Attack, PeersThatAllowNoWindowAndNeverRead)
{
    // Three unsigned connections, 85 sign-ins each that no reply may ever be sent for.
    StartAttack(3, [&](int i) {
        Http2Flood flood(Host, GrpcPort, Over({.source = Source(1, i + 1), .reads = false, .initialWindow = 0}));
        flood.Pipeline(Auth, AuthMessage("no-such-token"), 85);
        closed += flood.ClosedWithin(3000);
        while (!stop && !flood.ClosedWithin(100)) {
        }
    });
    ExpectServedDuring("connections with no window", {Source(9, 1)});
    EXPECT_GT(closed.load(), 0) << "a client that allows no window for a reply is refused";
    StopAttack();
    ExpectRecovered("connections with no window", {Source(9, 1)});
}

TEST_P(Attack, ReadersThatStopReadingAreClosed)
{
    // Signed in, then closing every stream's window, asking for the topics twice a second and
    // reading none of the replies.
    StartAttack(3, [&](int i) {
        Http2Flood flood(Host, GrpcPort, Over({.source = Source(2, i + 1), .reads = false}));
        if (!flood.Pipeline(Auth, AuthMessage(token), 1) || !flood.Window(0))
            return;
        const auto until = Clock::now() + 20s;
        while (!stop && Clock::now() < until && flood.Pipeline(AllTopics, std::string(), 5))
            std::this_thread::sleep_for(500ms);
        closed += Clock::now() < until;
    });
    ExpectServedDuring("readers that stopped", {Source(9, 1)});
    std::this_thread::sleep_for(8s);
    EXPECT_GT(closed.load(), 0) << "a connection whose replies wait for more than a few seconds is closed";
    StopAttack();
    ExpectRecovered("readers that stopped", {Source(9, 1)});
}

TEST_P(Attack, ResetFloodFromConnectionsThatNeverRead)
{
    StartAttack(4, [&](int i) {
        Http2Flood flood(Host, GrpcPort, Over({.source = Source(3, i + 1), .reads = false, .connectWithinMs = 20}));
        const auto until = Clock::now() + 6s;
        while (!stop && Clock::now() < until && flood.OpenAndReset(GetStock, 100)) {
        }
    });
    ExpectServedDuring("a reset flood", {Source(9, 1)});
    StopAttack();
    ExpectRecovered("a reset flood", {Source(9, 1)});
}

TEST_P(Attack, SigtermEndsTheServerWhileAttacksGoOn)
{
    // Peers with no window, readers that stopped and a reset flood, all at once and never ending.
    StartAttack(6, [&](int i) {
        Http2Flood flood(Host, GrpcPort,
                         Over({.source = Source(10, i + 1), .reads = false, .initialWindow = i < 2 ? 0 : -1}));
        if (i < 2) {
            flood.Pipeline(Auth, AuthMessage("no-such-token"), 85);
        } else if (i < 4) {
            if (flood.Pipeline(Auth, AuthMessage(token), 1) && flood.Window(0))
                flood.Pipeline(AllTopics, std::string(), 50);
        } else {
            while (!stop && flood.OpenAndReset(GetStock, 100)) {
            }
        }
        while (!stop && !flood.ClosedWithin(100)) {
        }
    });
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(server->TerminatesWithin(5s)) << "SIGTERM while the attackers are connected";
}

TEST_P(Attack, ReconnectingFlood)
{
    StartAttack(8, [&](int i) {
        Http2Flood flood(Host, GrpcPort, Over({.source = Source(4, i + 1), .reads = false, .connectWithinMs = 20}));
        for (int n = 0; n < 5 && !stop && flood.OpenAndReset(GetStock, 100); ++n) {
        }
    });
    ExpectServedDuring("a reconnecting flood", {Source(9, 1)});
    std::this_thread::sleep_for(3s);
    StopAttack();
    ExpectRecovered("a reconnecting flood", {Source(9, 1)});
}

TEST_P(Attack, IdleConnectionsHoldNoAddressesSlots)
{
    // More idle connections than one address may hold, each opened again as soon as it is closed. On
    // a TLS port they are handshakes that never start, and (from two of the threads) handshakes that
    // stop after the first bytes of a hello.
    const std::string halfHello = std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
    StartAttack(4, [&](int thread) {
        std::vector<int> held(20, -1);
        while (!stop) {
            for (int& fd : held) {
                char byte;
                if (fd >= 0 && recv(fd, &byte, 1, MSG_DONTWAIT) == 0) {
                    close(fd);
                    fd = -1;
                }
                if (fd < 0 && (fd = RawConnect(Host, GrpcPort, Source(5, 1))) >= 0 && GetParam() && thread < 2)
                    send(fd, halfHello.data(), halfHello.size(), MSG_NOSIGNAL);
            }
            std::this_thread::sleep_for(20ms);
        }
        for (int fd : held)
            if (fd >= 0)
                close(fd);
    });
    ExpectServedDuring("idle connections", {Source(5, 1), Source(9, 1)});
    StopAttack();
    ExpectRecovered("idle connections", {Source(5, 1), Source(9, 1)});
}

TEST_P(Attack, PingFloodFromAPeerThatNeverReads)
{
    StartAttack(1, [&](int) {
        Http2Flood flood(Host, GrpcPort, Over({.source = Source(6, 1), .reads = false}));
        for (int n = 0; n < 20 && !stop && flood.Pings(10'000); ++n) {
        }
        while (!stop && !flood.ClosedWithin(100)) {
        }
    });
    ExpectServedDuring("a ping flood", {Source(9, 1)});
    StopAttack();
    ExpectRecovered("a ping flood", {Source(9, 1)});
}

TEST_P(Attack, ReopenedConnectionsOnTheSignInApiLockNoAddressOut)
{
    // Sixteen connections that send nothing, each opened again whenever the server closes it.
    StartAttack(16, [&](int) {
        const int fd = RawConnect(Host, ApiPort, Source(7, 1));
        if (fd < 0)
            return;
        char buffer[256];
        while (!stop && recv(fd, buffer, sizeof buffer, 0) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        }
        close(fd);
    });
    std::this_thread::sleep_for(1500ms);
    for (const auto& source : {Source(7, 1), Source(9, 2)})
        for (int round = 0; round < 5; ++round) {
            const auto start = Clock::now();
            const RawReply reply = Get("/api/smsRequest?phone=1370000777" + std::to_string(round), source);
            EXPECT_EQ(reply.status, 200) << "from " << source << ", round " << round;
            EXPECT_LT(Clock::now() - start, 1s) << "from " << source << ", round " << round;
        }
    StopAttack();
    EXPECT_TRUE(server->TerminatesWithin(5s));
}

TEST_P(Attack, StalledHandshakesAreClosedWhenSilentConnectionsAre)
{
    // On the sign-in API a connection must have sent a whole head within 5 s; one that has not begun
    // its handshake, or stopped in the middle of it, has sent none either.
    const std::string halfHello = std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
    const auto start = Clock::now();
    const int silent = RawConnect(Host, ApiPort, Source(11, 1));
    const int halfway = RawConnect(Host, ApiPort, Source(11, 2));
    ASSERT_GE(silent, 0);
    ASSERT_GE(halfway, 0);
    if (GetParam())
        send(halfway, halfHello.data(), halfHello.size(), MSG_NOSIGNAL);
    for (int fd : {silent, halfway}) {
        char buffer[256];
        ssize_t n;
        // Reads give up after 3 s each (RawConnect), so a few rounds wait past the deadline.
        for (int round = 0; round < 4 && (n = recv(fd, buffer, sizeof buffer, 0)) != 0;)
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                ++round;
        const auto after = Clock::now() - start;
        EXPECT_GT(after, 4s) << "closed before the head deadline";
        EXPECT_LT(after, 7s) << "held past the head deadline";
        close(fd);
    }
    EXPECT_EQ(Get("/api/smsRequest?phone=13700007770", Source(11, 1)).status, 200);
}

TEST_P(Attack, BurntCodesLockNoOwnerOut)
{
    const std::string owner = "13700006666";
    // Someone else asks for the owner's code and guesses wrong until the code would be burnt.
    const std::string attacker = Source(8, 1);
    ASSERT_EQ(Get("/api/smsRequest?phone=" + owner, attacker).body, "0");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Get("/api/login?phone=" + owner + "&code=000000", attacker).body, "1");
    // The owner read the code on their phone and types it, from their own address.
    const std::string code = LastSmsCode(std::filesystem::path(dir) / "sms.log", owner);
    ASSERT_NE(code, "000000");
    const auto start = Clock::now();
    const RawReply reply = Get("/api/login?phone=" + owner + "&code=" + code, Source(8, 2));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body, "1") << "the owner signs in with the code sent to their phone";
    EXPECT_GT(reply.body.size(), 16u);
    EXPECT_TRUE(server->TerminatesWithin(5s));
}

INSTANTIATE_TEST_SUITE_P(Transport, Attack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });
