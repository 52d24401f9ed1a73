#include "config/ConfigLoader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/Store.h"

namespace {
// 3650 days, which is 315,360,000,000 ms.
constexpr int64_t MaxDurationMs = 3650LL * 86'400'000;
// Well above any sensible grant, low enough that millions of grants cannot overflow the totals.
constexpr int64_t MaxGrant = 1'000'000'000'000;

// Strips spaces, tabs and line ends, including the carriage return left by files with Windows line
// endings. Text made only of these becomes an empty string.
std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Succeeds only when the whole text is one number within min and max, both inclusive. "12x", " 12"
// and "+12" fail, as does a value too large for T. out is written only on success, so a bad value
// leaves the earlier setting in place.
template <typename T> bool ParseNumber(const std::string& text, T& out, T min, T max)
{
    T v{};
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Matches lower-case words only, and leaves out alone when the text is none of them.
bool ParseBool(const std::string& text, bool& out)
{
    if (text == "1" || text == "true" || text == "yes" || text == "on")
        out = true;
    else if (text == "0" || text == "false" || text == "no" || text == "off")
        out = false;
    else
        return false;
    return true;
}

// Flags that take no value.
bool IsSwitch(const std::string& key)
{
    return key == "demo" || key == "help" || key == "oss-shared-writes";
}
} // namespace

// Tells a chosen value from a default, even when the two are equal. Values taken from the
// environment are not recorded, so their keys count as unset here.
bool ConfigLoader::Result::IsSet(const std::string& key) const
{
    return std::find(explicitKeys.begin(), explicitKeys.end(), key) != explicitKeys.end();
}

std::optional<std::chrono::milliseconds> ConfigLoader::ParseDuration(const std::string& text)
{
    std::string t = Trim(text);
    size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9')
        ++digits;
    // Twelve digits is the longest number the range below accepts, and it fits easily in an
    // int64_t. A sign or a leading letter gives zero digits and is refused too.
    if (digits == 0 || digits > 12)
        return std::nullopt;
    int64_t n = 0;
    if (!ParseNumber<int64_t>(t.substr(0, digits), n, 0, 999'999'999'999))
        return std::nullopt;
    // The unit has to follow the digits directly: "5m" works, while "5 m" leaves " m" as the unit
    // and is refused.
    std::string unit = t.substr(digits);
    int64_t scale;
    if (unit.empty() || unit == "s")
        scale = 1000;
    else if (unit == "ms")
        scale = 1;
    else if (unit == "m")
        scale = 60'000;
    else if (unit == "h")
        scale = 3'600'000;
    else if (unit == "d")
        scale = 86'400'000;
    else
        return std::nullopt;
    // Ten years is longer than any setting needs, and sums like collect-days x day-length stay far
    // from overflowing.
    if (n > MaxDurationMs / scale)
        return std::nullopt;
    // The check above divides instead of multiplying, so it cannot overflow itself. For days the
    // limit is 315,360,000,000 / 86,400,000 = 3650, so "3650d" passes and "3651d" does not.
    return std::chrono::milliseconds(n * scale);
}

bool ConfigLoader::Apply(ServerConfig& c, const std::string& key, const std::string& value, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = key + ": " + why;
        return false;
    };
    auto port = [&](int& out) { return ParseNumber(value, out, 0, 65535) || fail("expects a port 0-65535"); };
    auto duration = [&](std::chrono::milliseconds& out, std::chrono::milliseconds min) {
        auto d = ParseDuration(value);
        if (!d || *d < min)
            return fail("expects a duration like 90s, 5m or 24h");
        out = *d;
        return true;
    };
    auto money = [&](int64_t& out) {
        return ParseNumber<int64_t>(value, out, 0, MaxGrant) || fail("expects a whole number up to 1000000000000");
    };
    auto count = [&](int& out, int min, int max) { return ParseNumber(value, out, min, max) || fail("out of range"); };

    if (key == "host")
        return !value.empty() ? (c.host = value, true) : fail("expects an address");
    if (key == "grpc-port")
        return port(c.grpcPort);
    if (key == "api-port")
        return port(c.apiPort);
    if (key == "content-port")
        return port(c.contentPort);
    if (key == "oss-port")
        return port(c.ossPort);
    if (key == "data")
        return !value.empty() ? (c.dataDir = value, true) : fail("expects a folder");
    if (key == "store") {
        std::string why =
            value.empty() ? "expects sqlite or postgresql:<connection string>" : Store::CheckLocation(value);
        return why.empty() ? (c.store = value, true) : fail(why);
    }
    if (key == "store-connect-timeout")
        return duration(c.storeConnectTimeout, std::chrono::milliseconds(0));
    if (key == "content")
        return !value.empty() ? (c.contentDir = value, true) : fail("expects a folder");
    if (key == "demo")
        return ParseBool(value, c.demo) || fail("expects true or false");
    if (key == "tls-cert")
        return !value.empty() ? (c.tlsCertFile = value, true) : fail("expects a PEM file");
    if (key == "tls-key")
        return !value.empty() ? (c.tlsKeyFile = value, true) : fail("expects a PEM file");
    if (key == "day-length")
        return duration(c.dayLength, std::chrono::seconds(10));
    if (key == "review-delay")
        return duration(c.reviewDelay, std::chrono::milliseconds(0));
    if (key == "preparing-period")
        return duration(c.preparingPeriod, std::chrono::milliseconds(0));
    if (key == "ad-cooldown")
        return duration(c.adCooldown, std::chrono::milliseconds(0));
    if (key == "sms-code-lifetime")
        return duration(c.smsCodeLifetime, std::chrono::seconds(1));
    if (key == "sms-resend-interval")
        return duration(c.smsResendInterval, std::chrono::milliseconds(0));
    if (key == "token-lifetime")
        return duration(c.tokenLifetime, std::chrono::seconds(1));
    if (key == "bot-interval")
        return duration(c.botInterval, std::chrono::milliseconds(100));
    if (key == "bots")
        return count(c.botCount, 0, 100);
    if (key == "sms-max-attempts")
        return count(c.smsMaxAttempts, 1, 100);
    if (key == "sms-max-attempts-in-all")
        return count(c.smsMaxAttemptsInAll, 1, 1000);
    if (key == "starting-balance")
        return money(c.startingBalance);
    if (key == "ad-reward")
        return money(c.adReward);
    if (key == "claim-limit")
        return ParseNumber<int64_t>(value, c.claimLimitPerPlayer, 1, 10'000'000) || fail("out of range");
    if (key == "max-open-orders")
        return count(c.maxOpenOrdersPerPlayer, 1, 1'000'000);
    if (key == "collect-days")
        return count(c.collectDays, 1, 3650);
    if (key == "blocked-names") {
        c.blockedNames.clear();
        std::stringstream ss(value);
        std::string item;
        while (std::getline(ss, item, ','))
            if (!Trim(item).empty())
                c.blockedNames.push_back(Trim(item));
        return true;
    }
    if (key == "oss-bucket")
        return !value.empty() ? (c.ossBucket = value, true) : fail("expects a name");
    if (key == "oss-access-key-id")
        return (c.ossAccessKeyId = value, true);
    if (key == "oss-access-key-secret")
        return (c.ossAccessKeySecret = value, true);
    if (key == "oss-shared-writes")
        return ParseBool(value, c.ossSharedWrites) || fail("expects true or false");
    if (key == "oss-grant-lifetime")
        return duration(c.ossGrantLifetime, std::chrono::seconds(10));
    return fail("unknown setting");
}

ConfigLoader::Result ConfigLoader::Load(int argc, const char* const* argv, const std::string& exeDir)
{
    Result r;
    r.config.contentDir = exeDir + "/server-content";
    if (const char* id = std::getenv("ZISHI_OSS_ACCESS_KEY_ID"))
        r.config.ossAccessKeyId = id;
    if (const char* secret = std::getenv("ZISHI_OSS_ACCESS_KEY_SECRET"))
        r.config.ossAccessKeySecret = secret;

    std::vector<std::pair<std::string, std::string>> flags;
    std::string configFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h")
            arg = "--help";
        if (arg.rfind("--", 0) != 0) {
            r.error = "unexpected argument: " + arg;
            return r;
        }
        std::string key = arg.substr(2), value;
        if (auto eq = key.find('='); eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
        } else if (IsSwitch(key))
            value = "true";
        else if (i + 1 < argc)
            value = argv[++i];
        else {
            r.error = "--" + key + " needs a value";
            return r;
        }
        if (key == "help") {
            r.help = true;
            return r;
        }
        if (key == "config")
            configFile = value;
        else
            flags.emplace_back(key, value);
    }

    if (!configFile.empty()) {
        std::ifstream in(configFile);
        if (!in) {
            r.error = "cannot read config file " + configFile;
            return r;
        }
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            std::string t = Trim(line);
            if (t.empty() || t[0] == '#')
                continue;
            auto eq = t.find('=');
            if (eq == std::string::npos) {
                r.error = configFile + ":" + std::to_string(n) + ": expected key = value";
                return r;
            }
            std::string key = Trim(t.substr(0, eq)), why;
            if (!Apply(r.config, key, Trim(t.substr(eq + 1)), &why)) {
                r.error = configFile + ":" + std::to_string(n) + ": " + why;
                return r;
            }
            r.explicitKeys.push_back(key);
        }
    }
    for (auto& [key, value] : flags) {
        std::string why;
        if (!Apply(r.config, key, value, &why)) {
            r.error = "--" + why;
            return r;
        }
        r.explicitKeys.push_back(key);
    }
    // Half a TLS setting would leave the ports in the clear while the operator thinks otherwise.
    if (r.config.tlsCertFile.empty() != r.config.tlsKeyFile.empty())
        r.error = "--tls-cert and --tls-key go together";
    return r;
}

std::string ConfigLoader::Usage()
{
    return R"(usage: zishi-server [options]

  --config FILE            read `key = value` settings (same names as the options below)
  --data DIR               data folder, created if missing (default ./zishi-data)
  --store S                where the game's tables live: sqlite (zishi.db in the data folder, the
                           default) or postgresql:CONNINFO (a libpq connection string or URI; keep
                           the password in ~/.pgpass or PGPASSFILE, not here)
  --store-connect-timeout D  how long start-up waits for the database (default 30s)
  --host ADDR              address to bind (default 127.0.0.1)
  --grpc-port N            game service (default 9898)
  --api-port N             sign-in API (default 9899)
  --content-port N         announcements and version files (default 8898)
  --oss-port N             object store for avatars (default 8899)
  --content DIR            folder served on the content port (default <exe dir>/server-content)
  --tls-cert FILE          serve every port over TLS with this PEM certificate chain (leaf first)
  --tls-key FILE           and this PEM private key; without both every port is plaintext
  --demo                   seed the demo world and run its bots
  --day-length D           length of a game day (default 24h; 10m with --demo)
  --review-delay D         time before a new word is reviewed (default 1m)
  --preparing-period D     time a word prepares before listing (default 24h)
  --ad-cooldown D          time between two rewarded videos (default 8h)
  --bots N                 number of demo bots (default 6)
  --bot-interval D         time between two actions of one bot (default 1500ms)
  --blocked-names A,B      words refused at review (any name containing one)
  --oss-grant-lifetime D   how long a word owner's upload grant for its avatar lasts (default 5m)
  --oss-shared-writes      let the object store's shared key pair write avatars too, for clients
                           that cannot ask for a grant; any player can then replace any avatar
  --help                   show this text

Durations: 1500ms, 90s, 5m, 24h, 2d.
)";
}
