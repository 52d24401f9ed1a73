#include <grpcpp/create_channel_posix.h>
#include <grpcpp/generic/generic_stub.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <set>
#include <thread>

#include "ResultCode.h"
#include "support/Http2Flood.h"
#include "support/RpcWorld.h"

namespace {
// Calls a method by its full name with an empty request, the way a client that skipped sign-in would.
grpc::StatusCode CallByName(const std::shared_ptr<grpc::Channel>& channel, const std::string& method)
{
    grpc::GenericStub stub(channel);
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    // A protobuf message with no fields set serialises to zero bytes, so an empty body parses as
    // any request type. That lets one helper call every method without knowing its message.
    grpc::Slice empty(std::string{});
    grpc::ByteBuffer request(&empty, 1), response;
    std::promise<grpc::Status> done;
    stub.UnaryCall(&ctx, method, grpc::StubOptions(), &request, &response,
                   [&](grpc::Status s) { done.set_value(std::move(s)); });
    // Blocks until the callback has run, which must happen before the context, buffers and promise
    // it uses go out of scope.
    return done.get_future().get().error_code();
}
} // namespace

TEST(Sessions, EveryMethodButAuthNeedsASignedInConnection)
{
    RpcWorld w("127.0.0.141");
    ASSERT_GT(w.port, 0);
    auto c = w.Connect();
    // Every method of every service in the protocol, so a method added later cannot skip the check.
    const google::protobuf::FileDescriptor* file = pb::Token::descriptor()->file();
    // Records which services the loop reached. Comparing it afterwards keeps the test from passing
    // on a sweep that visited nothing.
    std::set<std::string> swept;
    for (int i = 0; i < file->service_count(); ++i) {
        const google::protobuf::ServiceDescriptor* service = file->service(i);
        for (int j = 0; j < service->method_count(); ++j) {
            // gRPC addresses a method as "/package.Service/method", and full_name already includes
            // the package.
            const std::string name = "/" + service->full_name() + "/" + service->method(j)->name();
            if (service->method(j)->name() == "auth")
                continue;
            swept.insert(service->name());
            EXPECT_EQ(CallByName(c.channel, name), grpc::StatusCode::UNAUTHENTICATED) << name;
        }
    }
    EXPECT_EQ(swept, (std::set<std::string>{"Account", "Order", "Stock", "Topic"}));
    EXPECT_EQ(w.game->Stocks().size(), 0u);
    EXPECT_EQ(w.game->MoneyTotals().granted, 0) << "no account was created on the way";

    // The test's store would take the over-long token: only the length limit refuses it.
    for (const std::string& token : {std::string(), std::string("forged"), "token-" + std::string(507, '1')})
        EXPECT_EQ(c.Auth(token), ResultCode::TargetNotFound) << token.size() << " bytes";
    // Only "not 0" is expected, because a request of this size may be stopped before the sign-in
    // code sees it and then has no game result.
    EXPECT_NE(c.Auth(std::string(100'000, 'x')), 0) << "a request over the message limit";
    // The frame guard closes a connection that broke a limit; the client may not have seen it close
    // yet, so the rest goes on a connection of its own.
    c = w.Connect();
    EXPECT_EQ(c.Auth("token-13900001111"), 0);
    grpc::ClientContext ctx;
    pb::AccountInfo info;
    ASSERT_TRUE(c.account->getInfo(&ctx, pb::Void(), &info).ok());
    EXPECT_EQ(info.phone(), "13900001111");
    EXPECT_EQ(info.balance(), 2'000'000);

    // A refused sign-in on the same connection ends the earlier one.
    EXPECT_EQ(c.Auth("forged"), ResultCode::TargetNotFound);
    // A ClientContext cannot be used for a second call, so the repeated getInfo gets a new one.
    grpc::ClientContext again;
    EXPECT_EQ(c.account->getInfo(&again, pb::Void(), &info).error_code(), grpc::StatusCode::UNAUTHENTICATED);
}

TEST(Sessions, EachConnectionActsForItsOwnPlayer)
{
    RpcWorld w("127.0.0.142");
    auto a = w.SignedIn("13900000001");
    auto b = w.SignedIn("13900000002");
    auto fresh = w.Connect();
    // Ignores the status on purpose: a refused call leaves the reply at its defaults, so an id of
    // 0 means not signed in.
    auto idOf = [](RpcWorld::Client& c) {
        grpc::ClientContext ctx;
        pb::AccountInfo info;
        c.account->getInfo(&ctx, pb::Void(), &info);
        return info.id();
    };
    // Ids are given out in order of first sign-in, which the gift to player 2 below relies on.
    EXPECT_EQ(idOf(a), 1);
    EXPECT_EQ(idOf(b), 2);
    EXPECT_EQ(idOf(fresh), 0) << "a new connection must sign in again";

    grpc::ClientContext ctx;
    pb::GiveMoneyInfo gift;
    gift.set_id(2);
    gift.set_amount(100'000);
    pb::Code code;
    ASSERT_TRUE(a.account->giveMoney(&ctx, gift, &code).ok());
    EXPECT_EQ(code.code(), 0);
    // The sender pays the full 100,000, from 2,000,000 down to 1,900,000, while the recipient is
    // credited 70,000 of it.
    EXPECT_EQ(w.game->Balance(1), 1'900'000);
    EXPECT_EQ(w.game->Balance(2), 2'070'000);

    // The client's start-up calls answer on a signed-in connection.
    grpc::ClientContext t;
    pb::AllTopicInfo topics;
    ASSERT_TRUE(a.topic->getAllTopicInfo(&t, pb::Void(), &topics).ok());
    // A parent id below 1 marks a topic at the top level; the rest are boards beneath one.
    int sections = 0;
    for (const auto& topic : topics.content())
        sections += topic.parentid() < 1;
    EXPECT_EQ(sections, 5);
    EXPECT_GT(topics.content_size(), 25);
    grpc::ClientContext s;
    pb::Num board;
    board.set_value(4);
    pb::BoardStaticsInfo stats;
    EXPECT_TRUE(a.topic->boardStatistic(&s, board, &stats).ok());
    grpc::ClientContext g;
    // No stock and no user has this id, so the same request serves both lookups.
    pb::Num missing;
    missing.set_value(12345);
    pb::StockDetail d;
    EXPECT_EQ(a.stock->getStock(&g, missing, &d).error_code(), grpc::StatusCode::NOT_FOUND);
    grpc::ClientContext u;
    pb::UserDetailInfo user;
    EXPECT_EQ(a.account->getUser(&u, missing, &user).error_code(), grpc::StatusCode::NOT_FOUND);
}

namespace {
// A connection from a source port the caller picks, as any local program or a carrier's NAT can.
// It closes with a reset, so no TIME_WAIT keeps the port from the next one.
std::shared_ptr<grpc::Channel> FromPort(const std::string& host, int serverPort, int* sourcePort)
{
    // Tries for about 5 seconds in all (200 times 25 ms), since the port may still be held by the
    // previous socket. A fresh socket is made each time and closed again on failure.
    for (int attempt = 0; attempt < 200; ++attempt) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        linger abortive{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        sockaddr_in local{}, remote{};
        local.sin_family = remote.sin_family = AF_INET;
        inet_pton(AF_INET, host.c_str(), &local.sin_addr);
        inet_pton(AF_INET, host.c_str(), &remote.sin_addr);
        local.sin_port = htons(static_cast<uint16_t>(*sourcePort));
        remote.sin_port = htons(static_cast<uint16_t>(serverPort));
        // Binding before connecting is what fixes the source port. A port of 0 lets the kernel
        // choose one.
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
            socklen_t length = sizeof local;
            // Reads back the port actually used and hands it to the caller, who can pass it in
            // again to come from the same address and port.
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
            *sourcePort = ntohs(local.sin_port);
            // Made non-blocking only now: gRPC needs it that way, but the connect above had to
            // block so that its result was final.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            return grpc::CreateInsecureChannelFromFd(host, fd);
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(25)); // the old socket is still closing
    }
    return nullptr;
}

// The phone is overwritten even when the call is refused, with the empty default. A caller that
// reuses its string therefore cannot mistake an earlier answer for a new one. Each call makes a
// new stub, as the sign-in hangs on the channel's connection and not on the stub.
grpc::StatusCode PhoneOf(const std::shared_ptr<grpc::Channel>& channel, std::string* phone)
{
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    pb::AccountInfo info;
    grpc::Status s = pb::Account::NewStub(channel)->getInfo(&ctx, pb::Void(), &info);
    *phone = info.phone();
    return s.error_code();
}

// Polls for up to 5 seconds and asks once more at the end, so a condition met during the last
// sleep still counts.
template <typename Done> bool WaitFor(Done done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}
} // namespace

TEST(Sessions, ANewConnectionFromTheSameAddressAndPortInheritsNothing)
{
    RpcWorld w("127.0.0.146");
    ASSERT_GT(w.port, 0);
    // Starts at 0 so that the first connection gets any free port; FromPort then stores that port
    // here and the second connection asks for it.
    int sourcePort = 0;
    auto victim = FromPort(w.m_host, w.port, &sourcePort);
    ASSERT_TRUE(victim);
    {
        grpc::ClientContext ctx;
        pb::Token t;
        t.set_token("token-13900000123");
        pb::Code code;
        ASSERT_TRUE(pb::Account::NewStub(victim)->auth(&ctx, t, &code).ok());
        ASSERT_EQ(code.code(), 0);
    }
    std::string phone;
    ASSERT_EQ(PhoneOf(victim, &phone), grpc::StatusCode::OK);
    EXPECT_EQ(phone, "13900000123");
    // The stubs used so far were temporaries, so this drops the last reference to the channel and
    // closes its socket.
    victim.reset();
    // The server notices the close on its own threads, so the test has to wait. Going on earlier
    // could meet the old binding before it had been removed.
    ASSERT_TRUE(WaitFor([&] { return w.sessions.Size() == 0; })) << "the binding ended with its connection";

    auto attacker = FromPort(w.m_host, w.port, &sourcePort);
    ASSERT_TRUE(attacker) << "port " << sourcePort << " could not be taken again";
    EXPECT_EQ(PhoneOf(attacker, &phone), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(phone, "");
    grpc::ClientContext ctx;
    pb::GiveMoneyInfo gift;
    gift.set_id(2);
    gift.set_amount(1'000'000);
    pb::Code code;
    EXPECT_EQ(pb::Account::NewStub(attacker)->giveMoney(&ctx, gift, &code).error_code(),
              grpc::StatusCode::UNAUTHENTICATED);
    // Player 1 is the one who signed in on the first connection; the refused gift must not have
    // been paid from that balance.
    EXPECT_EQ(w.game->Balance(1), 2'000'000);
}

TEST(Sessions, EveryConnectionIsRetiredWhenItCloses)
{
    RpcWorld w("127.0.0.147");
    std::vector<RpcWorld::Client> clients;
    // The last digit repeats after ten, so 20 connections belong to 10 players. The expected size
    // of 20 shows that bindings are counted per connection and not per player.
    for (int i = 0; i < 20; ++i)
        clients.push_back(w.SignedIn("1390000020" + std::to_string(i % 10)));
    EXPECT_EQ(w.sessions.Size(), 20u);
    EXPECT_EQ(w.sessions.Connections(), 20u);
    clients.erase(clients.begin(), clients.begin() + 15);
    EXPECT_TRUE(WaitFor([&] { return w.sessions.Connections() == 5; })) << w.sessions.Connections();
    // Read without another wait: by the time a connection is gone from the count, its binding has
    // to be gone as well.
    EXPECT_EQ(w.sessions.Size(), 5u);
    for (auto& c : clients) {
        std::string phone;
        EXPECT_EQ(PhoneOf(c.channel, &phone), grpc::StatusCode::OK) << "the others stay signed in";
    }
    clients.clear();
    EXPECT_TRUE(WaitFor([&] { return w.sessions.Connections() == 0; })) << w.sessions.Connections();
    EXPECT_EQ(w.sessions.Size(), 0u);
}

TEST(Sessions, ABindingIsDroppedWhenItsTokenStopsBeingValid)
{
    int64_t now = 0;
    bool valid = true;
    // The token check reads `valid` and the clock reads `now`, both by reference, so the test can
    // revoke the token and move time without sleeping. The clock counts milliseconds, the interval
    // is one minute and the table holds two bindings.
    Sessions sessions(
        [&](const std::string&) -> std::optional<std::string> {
            if (valid)
                return std::string("13900000009");
            return std::nullopt;
        },
        std::chrono::minutes(1), 2, [&] { return now; });
    uint64_t g = sessions.Open("fd:5000");
    ASSERT_TRUE(sessions.Bind("fd:5000", g, 7, "t", "13900000009"));
    EXPECT_EQ(sessions.Lookup("fd:5000"), 7);
    valid = false;
    now += 59'000;
    EXPECT_EQ(sessions.Lookup("fd:5000"), 7) << "checked again only after the interval";
    // Brings the clock to 60,000 ms, the full interval. Lookup now asks the token check again,
    // gets nothing back and drops the binding.
    now += 1'000;
    EXPECT_EQ(sessions.Lookup("fd:5000"), std::nullopt);
}

TEST(Sessions, ABindingBelongsToOneOpeningOfItsConnection)
{
    Sessions sessions([](const std::string&) { return std::optional<std::string>("13900000009"); });
    EXPECT_FALSE(sessions.Bind("fd:9", 1, 7, "t", "13900000009")) << "a connection the listener never opened";
    // The generation tells this opening of "fd:9" from any later one with the same id, and every
    // call that changes the binding has to present it.
    const uint64_t first = sessions.Open("fd:9");
    ASSERT_TRUE(sessions.Bind("fd:9", first, 7, "t", "13900000009"));
    sessions.Close("fd:9", first);
    EXPECT_EQ(sessions.Lookup("fd:9"), std::nullopt);
    EXPECT_EQ(sessions.Connections(), 0u);

    // The id comes back for another connection: a sign-in still running for the first one (it took
    // its generation before the close) must not bind the newcomer, nor may its late close end it.
    const uint64_t second = sessions.Open("fd:9");
    EXPECT_NE(second, first);
    EXPECT_FALSE(sessions.Bind("fd:9", first, 7, "t", "13900000009"));
    EXPECT_EQ(sessions.Lookup("fd:9"), std::nullopt);
    sessions.Close("fd:9", first);
    // The close above named the first generation, so it must leave the second opening in place and
    // still open for Bind.
    EXPECT_EQ(sessions.Generation("fd:9"), second);
    ASSERT_TRUE(sessions.Bind("fd:9", second, 8, "t", "13900000009"));
    sessions.Unbind("fd:9", first);
    EXPECT_EQ(sessions.Lookup("fd:9"), 8) << "a refusal on the old opening leaves the new one signed in";

    // Opening the id again drops whatever it held, even without a close in between.
    sessions.Open("fd:9");
    EXPECT_EQ(sessions.Lookup("fd:9"), std::nullopt);
    EXPECT_EQ(sessions.Size(), 0u);
}

TEST(Sessions, AFullTableDropsTheLeastRecentlyUsedBindingInConstantTime)
{
    auto phone = [](const std::string&) { return std::optional<std::string>("13900000009"); };
    {
        // Room for two bindings while three connections are open, so the third Bind has to push
        // one out.
        Sessions sessions(phone, std::chrono::minutes(1), 2);
        for (const char* c : {"a", "b", "c"})
            sessions.Open(c);
        sessions.Bind("a", sessions.Generation("a"), 1, "t", "13900000009");
        sessions.Bind("b", sessions.Generation("b"), 2, "t", "13900000009");
        // Looking "a" up makes it the more recently used of the two, which leaves "b" to be
        // evicted. Without this call "a" would be the one to go.
        sessions.Lookup("a");
        sessions.Bind("c", sessions.Generation("c"), 3, "t", "13900000009");
        EXPECT_EQ(sessions.Size(), 2u);
        EXPECT_EQ(sessions.Lookup("b"), std::nullopt);
        EXPECT_EQ(sessions.Lookup("a"), 1);
        EXPECT_EQ(sessions.Lookup("c"), 3);
        EXPECT_EQ(sessions.Connections(), 3u) << "an evicted connection is still open, only signed out";
    }

    // A sign-in into a full table costs the same whether it holds a thousand bindings or a hundred
    // times more: measured as the ratio of the two, which a scan of the table would put near 100.
    auto bindsIntoAFullTable = [&](size_t capacity) {
        Sessions sessions(phone, std::chrono::minutes(1), capacity);
        // The extra 4000 connections are for the timed part, four rounds of 1000. All are opened
        // in advance, so the clock covers Bind alone.
        const size_t total = capacity + 4000;
        std::vector<std::pair<std::string, uint64_t>> connections;
        for (size_t i = 0; i < total; ++i) {
            std::string id = "fd:" + std::to_string(i);
            connections.emplace_back(id, sessions.Open(id));
        }
        // Fills the table exactly, so that each timed Bind below also has to evict an older
        // binding.
        for (size_t i = 0; i < capacity; ++i)
            sessions.Bind(connections[i].first, connections[i].second, 1, "t", "13900000009");
        std::vector<double> rounds;
        for (size_t round = 0; round < 4; ++round) {
            auto start = std::chrono::steady_clock::now();
            for (size_t i = capacity + round * 1000; i < capacity + (round + 1) * 1000; ++i)
                sessions.Bind(connections[i].first, connections[i].second, 1, "t", "13900000009");
            rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        EXPECT_EQ(sessions.Size(), capacity);
        std::sort(rounds.begin(), rounds.end());
        // The second fastest of the four rounds, so that a round or two slowed down by the machine
        // does not decide the result.
        return rounds[1];
    };
    const double small = bindsIntoAFullTable(1'000);
    const double large = bindsIntoAFullTable(100'000);
    // Allows ten times the small figure plus 2 ms for noise, far below the hundredfold growth in
    // capacity.
    EXPECT_LT(large, small * 10 + 0.002) << small * 1e3 << " ms vs " << large * 1e3 << " ms per 1000 sign-ins";
}

TEST(RpcServer, ASecondServerCannotShareThePort)
{
    RpcWorld w("127.0.0.145");
    ASSERT_GT(w.port, 0);
    GameWorld other;
    // Has a game of its own but shares the sessions, and Start reports failure to take the port as
    // 0.
    RpcServer second(*other.game, w.sessions);
    EXPECT_EQ(second.Start("127.0.0.145", w.port), 0) << "it would take part of the players' connections";
    auto c = w.SignedIn("13900000005");
    // One starting balance of 2,000,000 in the first world shows that the sign-in reached the
    // first server and not the second.
    EXPECT_EQ(w.game->MoneyTotals().granted, 2'000'000) << "the first server still answers";
}

namespace {
// A bare TCP connection to the game port from `source`, as a client that has not spoken yet.
int Dial(const char* source, const char* host, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host, &to.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the server closed the connection within a moment (what it says first is read past).
// Whether a connection from `source` gets through the handshake within `ms`.
bool Connects(const char* source, const char* host, int port, int ms)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    inet_pton(AF_INET, host, &to.sin_addr);
    to.sin_port = htons(static_cast<uint16_t>(port));
    bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLOUT, 0};
    int error = -1;
    socklen_t length = sizeof error;
    const bool connected = poll(&p, 1, ms) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    close(fd);
    return connected;
}

// Whether the server closed the connection within a moment (what it says first is read past).
bool ClosedByServer(int fd)
{
    char buf[4096];
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
         std::chrono::steady_clock::now() < until;) {
        // A result of 0 is an orderly close, and an error other than "nothing to read yet" (a
        // reset, for example) counts as closed too. Received bytes are dropped and the loop reads
        // on; only an idle connection sleeps. After 300 ms without a close the connection is taken
        // to be open.
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
        if (n < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

namespace {
// A player on a connection of their own from `source`, signed in as the phone; null when refused.
std::shared_ptr<grpc::Channel> SignedInFrom(const char* source, const char* host, int port, const std::string& phone)
{
    const int fd = Dial(source, host, port);
    if (fd < 0)
        return nullptr;
    auto channel = grpc::CreateInsecureChannelFromFd("zishi", fd);
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    pb::Token t;
    t.set_token("token-" + phone);
    pb::Code code;
    if (!pb::Account::NewStub(channel)->auth(&ctx, t, &code).ok() || code.code() != 0)
        return nullptr;
    return channel;
}

bool Answers(const std::shared_ptr<grpc::Channel>& channel)
{
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
    pb::AccountInfo info;
    return pb::Account::NewStub(channel)->getInfo(&ctx, pb::Void(), &info).ok();
}

struct CappedServer
{
    explicit CappedServer(RpcListener::Limits connections)
        : sessions([](const std::string& t) -> std::optional<std::string> { return t.substr(6); })
    {
        RpcServer::Limits limits;
        limits.connections = connections;
        server = std::make_unique<RpcServer>(*w.game, sessions, limits);
    }

    GameWorld w;
    Sessions sessions;
    std::unique_ptr<RpcServer> server;
};
} // namespace

TEST(RpcServer, ConnectionsAreCappedPerSourceAddressAndInAll)
{
    const char* const host = "127.0.0.149";
    const char* const first = "127.0.0.150";
    const char* const second = "127.0.0.153";
    struct Case
    {
        const char* what;
        RpcListener::Limits limits;
        int held;          // signed in from the first address
        bool secondGetsIn; // whether the second address still may connect
    } cases[] = {
        {"64 from one address", RpcListener::Limits{}, 64, true},
        {"the total from one address", RpcListener::Limits{.maxConnections = 5, .frames = {}}, 5, false},
    };
    for (const auto& c : cases) {
        CappedServer s(c.limits);
        int port = s.server->Start(host, 0);
        ASSERT_GT(port, 0);
        std::vector<std::shared_ptr<grpc::Channel>> held;
        for (int i = 0; i < c.held; ++i) {
            held.push_back(SignedInFrom(first, host, port, "1390000" + std::to_string(1000 + i)));
            ASSERT_TRUE(held.back()) << c.what << ": player " << i;
        }
        int over = Dial(first, host, port);
        EXPECT_TRUE(ClosedByServer(over)) << c.what << ": one more from the same address";
        close(over);
        int other = Dial(second, host, port);
        EXPECT_EQ(ClosedByServer(other), !c.secondGetsIn) << c.what << ": one from another address";
        close(other);
        EXPECT_TRUE(Answers(held.front())) << c.what;
        EXPECT_TRUE(Answers(held.back())) << c.what;
        // A place freed is a place taken again.
        held.pop_back();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(SignedInFrom(first, host, port, "13900009999")) << c.what << ": after one closed";
    }
}

TEST(RpcServer, ConnectionsThatNeverSignInHoldNoPlace)
{
    const char* const host = "127.0.0.149";
    const char* const first = "127.0.0.154";
    CappedServer s(RpcListener::Limits{.unsignedTimeout = std::chrono::milliseconds(1500), .frames = {}});
    int port = s.server->Start(host, 0);
    ASSERT_GT(port, 0);
    auto player = SignedInFrom(first, host, port, "13900002000");
    ASSERT_TRUE(player);
    std::vector<int> idle;
    for (int i = 0; i < 63; ++i)
        idle.push_back(Dial(first, host, port));
    // The address is full: a newcomer takes the place of the oldest connection still unsigned.
    auto late = SignedInFrom(first, host, port, "13900002001");
    EXPECT_TRUE(late) << "a player of a full address gets in";
    EXPECT_TRUE(ClosedByServer(idle.front())) << "the oldest unsigned connection made room";
    EXPECT_FALSE(ClosedByServer(idle.back()));
    // Past the deadline no unsigned connection is left; the signed-in ones stay.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    for (size_t i = 1; i < idle.size(); ++i)
        EXPECT_TRUE(ClosedByServer(idle[i])) << "unsigned connection " << i;
    EXPECT_TRUE(Answers(player));
    EXPECT_TRUE(late && Answers(late));
    for (int fd : idle)
        close(fd);
}

TEST(RpcServer, CallsInFlightAreCappedPerSourceAddress)
{
    const char* const host = "127.0.0.149";
    CappedServer s(RpcListener::Limits{.maxCallsPerAddress = 150, .frames = {}});
    int port = s.server->Start(host, 0);
    ASSERT_GT(port, 0);
    // Signed in, every window closed: each call stays in flight until its reply may go.
    auto caller = [&](const char* source) {
        auto f = std::make_unique<Http2Flood>(host, port, Http2Flood::Options{.source = source, .reads = false});
        const std::string token = "token-13900003000";
        f->Pipeline("/com.brindlecove.grpc.service.Account/auth",
                    std::string(1, '\x12') + static_cast<char>(token.size()) + token, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        f->Window(0);
        f->Pipeline("/com.brindlecove.grpc.service.Topic/getAllTopicInfo", std::string(), 80);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return f;
    };
    auto first = caller("127.0.0.155");
    auto second = caller("127.0.0.155");
    EXPECT_FALSE(first->ClosedWithin(100)) << "80 calls in flight";
    EXPECT_TRUE(second->ClosedWithin(500)) << "80 more from the same address make 160";
    auto other = caller("127.0.0.156");
    EXPECT_FALSE(other->ClosedWithin(100)) << "another address has its own 150";
}

TEST(RpcServer, ConnectionsHandedToGrpcAreRationedPerAddress)
{
    const char* const host = "127.0.0.149";
    CappedServer s(RpcListener::Limits{.connectBurstPerAddress = 5, .connectsPerSecondPerAddress = 0.5, .frames = {}});
    int port = s.server->Start(host, 0);
    ASSERT_GT(port, 0);
    // Connections that send nothing take no share.
    std::vector<int> idle;
    for (int i = 0; i < 10; ++i)
        idle.push_back(Dial("127.0.0.157", host, port));
    std::vector<std::unique_ptr<Http2Flood>> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(std::make_unique<Http2Flood>(host, port, Http2Flood::Options{.source = "127.0.0.157"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // their first bytes have come
    Http2Flood over(host, port, {.source = "127.0.0.157"});
    EXPECT_TRUE(over.ClosedWithin(300)) << "one more at once";
    EXPECT_FALSE(Connects("127.0.0.157", host, port, 300))
        << "while none is left, the address's new connections do not get through the handshake";
    for (auto& f : held)
        EXPECT_FALSE(f->ClosedWithin(20)) << "within the burst";
    EXPECT_FALSE(ClosedByServer(idle.back()));
    for (int fd : idle)
        close(fd);
    Http2Flood other(host, port, {.source = "127.0.0.158"});
    EXPECT_FALSE(other.ClosedWithin(50)) << "another address has its own";
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    Http2Flood later(host, port, {.source = "127.0.0.157"});
    EXPECT_FALSE(later.ClosedWithin(50)) << "one more two seconds later";
}
