#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/Game.h"
#include "support/OrderLoad.h"
#include "support/ServerProcess.h"
#include "support/TestStore.h"

// Losing the database's machine loses nothing a player was told: a primary with a synchronous
// streaming standby, the game under load, then the primary and the game server killed at once,
// the standby promoted and the server started again against it. Both clusters are this test's
// own, so killing one touches no other test.
namespace {
const char* const Host = "127.0.0.231";
const int GrpcPort = 19844;

int Cluster(const std::vector<std::string>& args)
{
    const char* source = std::getenv("ZISHI_SOURCE_DIR");
    std::string script = std::string(source ? source : ".") + "/scripts/test-postgres";
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{script.data()};
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(script.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    char state = 0;
    pid_t parent = 0;
    std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent);
    return state == 'Z' ? 0 : parent;
}

// The cluster's postmaster and every process it started, as a machine's loss would take them.
void KillCluster(const std::string& dir)
{
    std::ifstream pidFile(dir + "/data/postmaster.pid");
    pid_t postmaster = 0;
    pidFile >> postmaster;
    ASSERT_GT(postmaster, 0);
    std::vector<pid_t> victims{postmaster};
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            pid_t pid = std::atoi(e->d_name);
            if (pid > 0 && ParentOf(pid) == postmaster)
                victims.push_back(pid);
        }
        closedir(proc);
    }
    for (pid_t pid : victims)
        kill(pid, SIGKILL);
    for (pid_t pid : victims)
        for (int i = 0; i < 500 && ParentOf(pid) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
} // namespace

TEST(PostgresStandby, LosingThePrimaryLosesNothingAcknowledged)
{
    char pattern[] = "/tmp/zishi-standby-XXXXXX";
    const std::string root = mkdtemp(pattern);
    chmod(root.c_str(), 0711); // the clusters' owner passes through when the tests run as root
    const std::string primary = root + "/primary", standby = root + "/standby", data = root + "/data";
    // Stopped and removed by the script should this test die before it cleans up.
    const std::string self = std::to_string(getpid());
    ASSERT_EQ(Cluster({"start", primary, "--until", self}), 0);
    ASSERT_EQ(Cluster({"standby", primary, standby, "--until", self}), 0);
    TestStore::Exec("host=" + primary + " port=5432 user=zishi dbname=postgres", "CREATE DATABASE zishi");

    // Both hosts, the writable one wins: the same setting finds the standby once it is promoted.
    const std::string store = "postgresql:host=" + primary + "," + standby +
                              " port=5432,5432 user=zishi dbname=zishi target_session_attrs=read-write";
    const std::vector<std::string> args = {"--demo",     "--bots",      "3",
                                           "--data",     data,          "--host",
                                           Host,         "--grpc-port", std::to_string(GrpcPort),
                                           "--api-port", "19845",       "--content-port",
                                           "19846",      "--oss-port",  "19847",
                                           "--store",    store};
    const std::string address = std::string(Host) + ":" + std::to_string(GrpcPort);
    std::filesystem::create_directories(data);
    std::vector<std::string> phones;
    for (int i = 0; i < 12; ++i)
        phones.push_back("1370000" + std::to_string(2000 + i));
    const std::vector<std::string> tokens = MintTokens(data, phones);
    ASSERT_EQ(tokens.size(), phones.size());

    ServerProcess server(args);
    ASSERT_TRUE(server.Start()) << "ZISHI_SERVER_BIN is not set";
    ASSERT_TRUE(WaitForPort(Host, GrpcPort, 20));
    OrderLoad load(address, tokens);
    load.Start();
    load.WaitFor(300);
    KillCluster(primary);
    int status = server.Kill(SIGKILL);
    load.Stop();
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(load.Acknowledged(), 50);

    // No primary, and a standby that takes no writes: the new server waits instead of starting.
    ServerProcess restarted(args);
    ASSERT_TRUE(restarted.Start());
    EXPECT_FALSE(WaitForPort(Host, GrpcPort, 1));
    EXPECT_TRUE(restarted.Alive());
    ASSERT_EQ(Cluster({"promote", standby}), 0);
    ASSERT_TRUE(WaitForPort(Host, GrpcPort, 20)) << "the server did not take the promoted standby";
    load.ExpectAllListed(address);
    restarted.Kill(SIGTERM);

    {
        ServerConfig cfg;
        cfg.dataDir = data;
        cfg.store = store;
        Game game(cfg, data + "/zishi.db");
        EXPECT_EQ(game.Audit(), "");
    }
    Cluster({"stop", standby});
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
