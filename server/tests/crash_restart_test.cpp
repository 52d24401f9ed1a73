#include <gtest/gtest.h>

#include <filesystem>

#include "game/Game.h"
#include "support/OrderLoad.h"
#include "support/ServerProcess.h"
#include "support/TestStore.h"

namespace {
// The PostgreSQL run may run beside the SQLite one.
const char* const Host = TestStore::Postgres() ? "127.0.0.230" : "127.0.0.144";
const int GrpcPort = 19844;
} // namespace

TEST(CrashRestart, AcknowledgedOrdersSurviveKillNine)
{
    char pattern[] = "/tmp/zishi-crash-XXXXXX";
    std::string dir = mkdtemp(pattern);
    TestStore::Fresh store;
    const std::vector<std::string> args = {"--demo",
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
    const std::string address = std::string(Host) + ":" + std::to_string(GrpcPort);

    std::vector<std::string> phones;
    for (int i = 0; i < 12; ++i)
        phones.push_back("1370000" + std::to_string(1000 + i));
    const std::vector<std::string> tokens = MintTokens(dir, phones);
    ASSERT_EQ(tokens.size(), phones.size());

    ServerProcess server(args);
    ASSERT_TRUE(server.Start()) << "ZISHI_SERVER_BIN is not set";
    ASSERT_TRUE(WaitForPort(Host, GrpcPort, 20));
    OrderLoad load(address, tokens);
    load.Start();
    // Kill in the middle of the load.
    load.WaitFor(300);
    int status = server.Kill(SIGKILL);
    load.Stop();
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(load.Acknowledged(), 50);

    ServerProcess restarted(args);
    ASSERT_TRUE(restarted.Start());
    ASSERT_TRUE(WaitForPort(Host, GrpcPort, 20));
    load.ExpectAllListed(address);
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
