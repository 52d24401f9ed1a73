/*
 * Runs the server as a separate process under an address-space limit and floods it with resets,
 * pipelined calls or huge messages. The fixture mints a token, starts the server, signs one player
 * in and records the resident memory as a baseline. Each test sends its flood over other
 * connections and then calls ExpectUnharmed, which needs that player's connection to be still
 * signed in.
 */
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "support/Http2Flood.h"
#include "support/ServerProcess.h"

namespace pb = com::brindlecove::grpc::service;

namespace {
const char* const Host = "127.0.0.148";
const int GrpcPort = 19848;
const char* const GetStock = "/com.brindlecove.grpc.service.Stock/getStock";
// Far above what the server needs, far below what the floods took before they were bounded.
constexpr size_t AddressSpace = size_t(6) << 30;

struct Player
{
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<pb::Account::Stub> account;

    explicit Player(const std::string& token)
    {
        // Channels with the same target and arguments would otherwise share one connection within
        // the process. A local pool gives this player a connection that no other channel uses.
        grpc::ChannelArguments args;
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        channel = grpc::CreateCustomChannel(std::string(Host) + ":" + std::to_string(GrpcPort),
                                            grpc::InsecureChannelCredentials(), args);
        account = pb::Account::NewStub(channel);
        // Tries up to 50 times with a 100 ms pause, as the server may not answer at once. Running
        // out of tries is not reported here; the Answers check in SetUp catches it.
        for (int i = 0; i < 50 && !SignIn(token); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // A call can complete and still carry a refusal in its code, so both the status and the code
    // have to be good.
    bool SignIn(const std::string& token)
    {
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
        pb::Token t;
        t.set_token(token);
        pb::Code code;
        return account->auth(&ctx, t, &code).ok() && code.code() == 0;
    }

    // The player's own account, answered within a couple of seconds.
    bool Answers()
    {
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(3));
        pb::AccountInfo info;
        return account->getInfo(&ctx, pb::Void(), &info).ok() && info.phone() == "13700009999";
    }
};

class Flood : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zishi-flood-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Minted before the server starts, into the same directory that the server is then given
        // as its data.
        token = MintTokens(dir, {"13700009999"}).at(0);
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--data", dir, "--host", Host, "--grpc-port", std::to_string(GrpcPort),
                                     "--api-port", "19849", "--content-port", "19850", "--oss-port", "19851"},
            AddressSpace);
        ASSERT_TRUE(server->Start()) << "ZISHI_SERVER_BIN is not set";
        ASSERT_TRUE(WaitForPort(Host, GrpcPort, 20));
        player = std::make_unique<Player>(token);
        ASSERT_TRUE(player->Answers());
        // Measured after the first answered call, so the cost of starting up and of one signed-in
        // connection does not count as growth.
        baseline = server->ResidentBytes();
    }

    // Also runs when SetUp stopped at a failed assertion; resetting a null pointer does nothing,
    // and the error_code overload keeps a failed removal from throwing. The player goes first so
    // that its channel is gone before the server is.
    void TearDown() override
    {
        player.reset();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Still up, still serving a signed-in player, and back near its memory before the attack.
    void ExpectUnharmed(const char* attack)
    {
        ASSERT_TRUE(server->Alive()) << attack << " took the server down";
        EXPECT_TRUE(player->Answers()) << "after " << attack;
        size_t resident = 0;
        // Memory may come back only some time after the connections close, so this polls for up to
        // 10 seconds and stops early once usage is within 96 MiB of the baseline.
        for (int i = 0; i < 100; ++i) {
            resident = server->ResidentBytes();
            if (resident < baseline + (96 << 20))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_LT(resident, baseline + (96 << 20))
            << attack << ": " << (resident >> 20) << " MiB resident, " << (baseline >> 20) << " MiB before";
    }

    std::string dir, token;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<Player> player;
    size_t baseline = 0;
};
} // namespace

namespace {
// Sends the whole flood, on a new connection whenever the server closes the current one.
template <typename Send> int Persist(int total, int perBatch, Send send)
{
    // Counts connections that were established; a failed connect breaks out before the increment.
    // With batches of 1000, a server that closes during the fourth batch leaves sent at 3000, and
    // the line after the inner loop makes it 4000. That step guarantees progress even if every
    // batch is refused.
    int connections = 0;
    for (int sent = 0; sent < total; ++connections) {
        Http2Flood flood(Host, GrpcPort);
        if (!flood.Connected())
            break;
        while (sent < total && send(flood, perBatch))
            sent += perBatch;
        sent += perBatch; // what the server refused counts as sent too
    }
    return connections;
}
} // namespace

TEST_F(Flood, StreamsOpenedAndResetOnOneConnection)
{
    std::vector<std::thread> attackers;
    std::atomic<int> connections{0};
    // Each client needs at least one connection, so a total above 4 proves that the server closed
    // at least one of them early.
    for (int c = 0; c < 4; ++c)
        attackers.emplace_back([&] {
            connections += Persist(100'000, 1000, [](Http2Flood& f, int n) { return f.OpenAndReset(GetStock, n); });
        });
    for (auto& a : attackers)
        a.join();
    EXPECT_GT(connections.load(), 4) << "the server closes a connection that resets stream after stream";
    ExpectUnharmed("400,000 streams opened and reset, 100,000 from each of four clients");
}

TEST_F(Flood, PipelinedCallsOnOneConnection)
{
    const int connections =
        Persist(50'000, 500, [](Http2Flood& f, int n) { return f.Pipeline(GetStock, std::string("\x08\x01", 2), n); });
    EXPECT_GT(connections, 1) << "the server closes a connection with more calls in flight than it allows";
    ExpectUnharmed("50,000 pipelined calls");
}

TEST_F(Flood, OversizedMessages)
{
    // What a client refusing no size sends: eight 100 MiB requests at once on one connection.
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    // -1 lifts the limit on the sending side, so the client library does not turn the message away
    // itself.
    args.SetMaxSendMessageSize(-1);
    auto channel = grpc::CreateCustomChannel(std::string(Host) + ":" + std::to_string(GrpcPort),
                                             grpc::InsecureChannelCredentials(), args);
    grpc::GenericStub stub(channel);
    // The byte buffers refer to this slice and do not copy it, so the eight requests share one 100
    // MiB block in the test process.
    grpc::Slice huge(std::string(100 << 20, 'x'));
    std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
    // Sized up front because the pending calls hold pointers into these vectors, which growing
    // them would invalidate.
    std::vector<grpc::ByteBuffer> requests(8), responses(8);
    std::vector<std::promise<grpc::Status>> done(8);
    for (int i = 0; i < 8; ++i) {
        contexts.push_back(std::make_unique<grpc::ClientContext>());
        contexts.back()->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
        requests[i] = grpc::ByteBuffer(&huge, 1);
        stub.UnaryCall(contexts.back().get(), GetStock, grpc::StubOptions(), &requests[i], &responses[i],
                       [&done, i](grpc::Status s) { done[i].set_value(std::move(s)); });
    }
    // Waiting on each future also keeps the contexts, buffers and promises alive until every
    // callback has run.
    for (auto& d : done)
        EXPECT_FALSE(d.get_future().get().ok()) << "an oversized request is refused";
    ExpectUnharmed("eight 100 MiB requests");
}
