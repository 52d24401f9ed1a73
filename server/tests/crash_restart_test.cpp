#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "game/Game.h"
#include "main.grpc.pb.h"
#include "support/ServerProcess.h"
#include "support/TestStore.h"

namespace pb = com::brindlecove::grpc::service;

namespace {
// The PostgreSQL run may run beside the SQLite one.
const char* const Host = TestStore::Postgres() ? "127.0.0.230" : "127.0.0.144";
const int GrpcPort = 19844;

struct Client
{
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<pb::Account::Stub> account;
    std::unique_ptr<pb::Stock::Stub> stock;
    std::unique_ptr<pb::Order::Stub> order;

    static Client Connect()
    {
        grpc::ChannelArguments args;
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        Client c;
        c.channel = grpc::CreateCustomChannel(std::string(Host) + ":" + std::to_string(GrpcPort),
                                              grpc::InsecureChannelCredentials(), args);
        c.account = pb::Account::NewStub(c.channel);
        c.stock = pb::Stock::NewStub(c.channel);
        c.order = pb::Order::NewStub(c.channel);
        return c;
    }

    bool Auth(const std::string& token)
    {
        for (int i = 0; i < 100; ++i) {
            grpc::ClientContext ctx;
            ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(1));
            pb::Token t;
            t.set_token(token);
            pb::Code code;
            grpc::Status s = account->auth(&ctx, t, &code);
            if (s.ok())
                return code.code() == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

struct Placed
{
    int type;
    int64_t price, amount;
    bool operator<(const Placed& o) const
    {
        return std::tie(type, price, amount) < std::tie(o.type, o.price, o.amount);
    }
};
} // namespace

TEST(CrashRestart, AcknowledgedOrdersSurviveKillNine)
{
    char pattern[] = "/tmp/zishi-crash-XXXXXX";
    std::string dir = mkdtemp(pattern);
    TestStore::Fresh store;
    std::vector<std::string> args = {"--demo",
                                     "--bots",
                                     "3",
                                     "--data",
                                     dir,
                                     "--host",
                                     Host,
                                     "--grpc-port",
                                     std::to_string(GrpcPort),
                                     "--api-port",
                                     "19845",
                                     "--content-port",
                                     "19846",
                                     "--oss-port",
                                     "19847",
                                     "--store",
                                     store.Location()};

    const int players = 12;
    std::vector<std::string> phones;
    for (int i = 0; i < players; ++i)
        phones.push_back("1370000" + std::to_string(1000 + i));
    const std::vector<std::string> tokens = MintTokens(dir, phones);
    ASSERT_EQ(tokens.size(), phones.size());

    ServerProcess server(args);
    ASSERT_TRUE(server.Start()) << "ZISHI_SERVER_BIN is not set";
    ASSERT_TRUE(WaitForPort(Host, GrpcPort, 20));
    std::vector<std::multiset<Placed>> acked(players);
    std::atomic<bool> killed{false};
    std::atomic<int> acknowledged{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p) {
        threads.emplace_back([&, p] {
            Client c = Client::Connect();
            if (!c.Auth(tokens[p]))
                return;
            std::mt19937 rng(p);
            int placed = 0;
            {
                grpc::ClientContext rc;
                pb::Code reward;
                c.account->verifyReward(&rc, pb::Void(), &reward);
            }
            while (!killed && placed < 80) {
                pb::Num n;
                n.set_value(std::uniform_int_distribution<int>(1, 3)(rng));
                pb::StockDetail d;
                grpc::ClientContext g;
                if (!c.stock->getStock(&g, n, &d).ok())
                    break;
                int type = d.myamount() > 0 && rng() % 2 ? 0 : 1;
                int64_t price = std::uniform_int_distribution<int64_t>(d.downlimit(), d.uplimit())(rng);
                pb::CreateOrderForm o;
                o.set_stockid(n.value());
                o.set_type(type);
                o.set_price(price);
                o.set_amount(type == 0 ? std::min<int64_t>(d.myamount(), 100) : 100);
                grpc::ClientContext oc;
                pb::Code code;
                if (!c.order->createOrder(&oc, o, &code).ok())
                    break;
                if (code.code() == 0) {
                    acked[p].insert(Placed{type, price, o.amount()});
                    ++placed;
                    ++acknowledged;
                }
                if (rng() % 6 == 0) {
                    // Any of the demo's words: those raising funds or preparing take it.
                    pb::CreateClaimForm claim;
                    claim.set_stockid(std::uniform_int_distribution<int>(1, 60)(rng));
                    claim.set_price(100);
                    claim.set_amount(100);
                    grpc::ClientContext cc;
                    if (!c.stock->claimStock(&cc, claim, &code).ok())
                        break;
                }
                if (rng() % 5 == 0) {
                    pb::GiveMoneyInfo gift;
                    gift.set_id(std::uniform_int_distribution<int>(1, 20)(rng));
                    gift.set_amount(100'000);
                    grpc::ClientContext gc;
                    if (!c.account->giveMoney(&gc, gift, &code).ok())
                        break;
                }
            }
        });
    }
    // Kill in the middle of the load.
    for (int i = 0; i < 200 && acknowledged < 300; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    killed = true;
    int status = server.Kill(SIGKILL);
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(acknowledged.load(), 50);

    ServerProcess restarted(args);
    ASSERT_TRUE(restarted.Start());
    ASSERT_TRUE(WaitForPort(Host, GrpcPort, 20));
    int found = 0;
    for (int p = 0; p < players; ++p) {
        Client c = Client::Connect();
        ASSERT_TRUE(c.Auth(tokens[p])) << "a token survives the restart";
        pb::Pager pager;
        pager.set_size(99);
        pb::OrderPage orders;
        grpc::ClientContext ctx;
        ASSERT_TRUE(c.order->listOrder(&ctx, pager, &orders).ok());
        std::multiset<Placed> stored;
        for (const auto& o : orders.content())
            stored.insert(Placed{o.type(), o.price(), o.amount()});
        for (const auto& a : acked[p]) {
            auto it = stored.find(a);
            EXPECT_NE(it, stored.end()) << "player " << p << " lost an acknowledged order";
            if (it != stored.end()) {
                stored.erase(it);
                ++found;
            }
        }
    }
    EXPECT_EQ(found, acknowledged.load());
    restarted.Kill(SIGTERM);

    // The books balance on what the killed server left behind.
    ServerConfig cfg;
    cfg.dataDir = dir;
    cfg.store = store.Location();
    Game game(cfg, dir + "/zishi.db");
    EXPECT_EQ(game.Audit(), "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
