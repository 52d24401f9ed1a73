#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "config/ConfigLoader.h"

using namespace std::chrono_literals;

TEST(Config, Durations)
{
    // An empty optional means the text must be refused. A bare number counts as seconds, so "30"
    // gives 30s. The upper limit is 3650 days: 3651d fails, and so does the last case, whose
    // milliseconds would not fit in 64 bits.
    struct Case
    {
        const char* text;
        std::optional<std::chrono::milliseconds> value;
    } cases[] = {{"90s", 90s},
                 {"5m", 5min},
                 {"24h", 24h},
                 {"1500ms", 1500ms},
                 {"2d", 48h},
                 {"30", 30s},
                 {"", std::nullopt},
                 {"m", std::nullopt},
                 {"-5s", std::nullopt},
                 {"5 parsecs", std::nullopt},
                 {"3650d", 3650 * 24h},
                 {"3651d", std::nullopt},
                 {"99999999999999d", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ConfigLoader::ParseDuration(c.text), c.value) << c.text;
}

TEST(Config, FlagsOverrideTheFileWhichOverridesDefaults)
{
    std::string path = testing::TempDir() + "zishi-config-test.conf";
    {
        std::ofstream f(path);
        f << "# a comment\n\nday-length = 5m\nhost = 0.0.0.0\nreview-delay=10s\nblocked-names = 坏, 脏 \n";
    }
    const char* argv[] = {"zishi-server", "--config",  path.c_str(),       "--host",
                          "127.0.0.9",    "--demo",    "--grpc-port=7000", "--tls-cert",
                          "/etc/z.crt",   "--tls-key", "/etc/z.key",       "--oss-shared-writes"};
    auto r = ConfigLoader::Load(12, argv, "/opt/zishi");
    std::remove(path.c_str());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.config.dayLength, 5min);
    EXPECT_EQ(r.config.reviewDelay, 10s);
    EXPECT_EQ(r.config.host, "127.0.0.9");
    EXPECT_EQ(r.config.grpcPort, 7000);
    EXPECT_TRUE(r.config.demo);
    EXPECT_TRUE(r.config.Tls());
    EXPECT_EQ(r.config.tlsCertFile, "/etc/z.crt");
    EXPECT_EQ(r.config.tlsKeyFile, "/etc/z.key");
    EXPECT_TRUE(r.config.ossSharedWrites);
    EXPECT_EQ(r.config.contentDir, "/opt/zishi/server-content");
    EXPECT_EQ(r.config.blockedNames, (std::vector<std::string>{"坏", "脏"}));
    EXPECT_TRUE(r.IsSet("day-length"));
    EXPECT_FALSE(r.IsSet("preparing-period"));
}

TEST(Config, MistakesAreReportedNotGuessed)
{
    struct Case
    {
        std::vector<const char*> argv;
        const char* mentions;
    } cases[] = {
        {{"zishi-server", "--grpc-port", "70000"}, "grpc-port"},
        {{"zishi-server", "--day-length", "soon"}, "day-length"},
        {{"zishi-server", "--no-such-thing", "1"}, "unknown"},
        {{"zishi-server", "--data"}, "needs a value"},
        {{"zishi-server", "stray"}, "unexpected"},
        {{"zishi-server", "--config", "/nonexistent/zishi.conf"}, "cannot read"},
        // Grants large enough to overflow the money totals after a few sign-ins.
        {{"zishi-server", "--starting-balance", "2305843009213693951"}, "starting-balance"},
        {{"zishi-server", "--ad-reward", "1000000000001"}, "ad-reward"},
        {{"zishi-server", "--tls-cert", "server.crt"}, "go together"},
        {{"zishi-server", "--tls-key", "server.key"}, "go together"},
        {{"zishi-server", "--oss-grant-lifetime", "1s"}, "oss-grant-lifetime"},
    };
    for (const auto& c : cases) {
        auto r = ConfigLoader::Load(static_cast<int>(c.argv.size()), c.argv.data(), "/x");
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
    const char* help[] = {"zishi-server", "--help"};
    EXPECT_TRUE(ConfigLoader::Load(2, help, "/x").help);
    const ServerConfig defaults = ConfigLoader::Load(1, help, "/x").config;
    EXPECT_EQ(defaults.host, "127.0.0.1") << "loopback unless told otherwise";
    EXPECT_FALSE(defaults.Tls());
    EXPECT_FALSE(defaults.ossSharedWrites) << "only a word's owner writes its picture unless told otherwise";
}

// The store is named, never guessed: SQLite by default, PostgreSQL by a connection string libpq can
// read (a URI is taken whole).
TEST(Config, StoreLocations)
{
    struct Case
    {
        const char* value;
        const char* store; // nullptr: refused
    } cases[] = {
        {"sqlite", "sqlite"},
        {"postgresql:host=/run/postgresql dbname=zishi", "postgresql:host=/run/postgresql dbname=zishi"},
        {"postgresql://zishi@db.internal:5433/zishi", "postgresql://zishi@db.internal:5433/zishi"},
        {"postgresql:host='unterminated", nullptr},
        {"postgresql:nonsense_keyword=1", nullptr},
        {"mysql:host=x", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const char* argv[] = {"zishi-server", "--store", c.value};
        auto r = ConfigLoader::Load(3, argv, "/x");
        if (c.store) {
            EXPECT_EQ(r.error, "") << c.value;
            EXPECT_EQ(r.config.store, c.store);
        } else
            EXPECT_NE(r.error.find("store"), std::string::npos) << c.value << ": " << r.error;
    }
    const char* none[] = {"zishi-server"};
    EXPECT_EQ(ConfigLoader::Load(1, none, "/x").config.store, "sqlite");
}
