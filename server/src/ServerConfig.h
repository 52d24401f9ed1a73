#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Every setting of zishi-server. Filled from defaults, then the config file (--config FILE), then
// command-line flags. Binds loopback unless told otherwise.
struct ServerConfig
{
    // Addresses and folders.
    std::string host = "127.0.0.1";
    int grpcPort = 9898;
    int apiPort = 9899;
    int contentPort = 8898;
    std::string dataDir = "./zishi-data"; // created if missing; holds zishi.db, auth.db, sms.log, objects/
    // Where the game's tables live: "sqlite" (zishi.db in dataDir) or "postgresql:<conninfo>".
    std::string store = "sqlite";
    std::chrono::milliseconds storeConnectTimeout = std::chrono::seconds(30); // waiting for the database at start
    std::string contentDir; // announcements and version files served on contentPort
    bool demo = false;      // seed the demo world and run the bots
    // TLS on every port when both are set (PEM: the certificate chain, leaf first, and its key);
    // plaintext otherwise, which is for loopback and trusted networks only.
    std::string tlsCertFile;
    std::string tlsKeyFile;
    bool Tls() const { return !tlsCertFile.empty(); }

    // Game clock: one game day lasts this long in real time (day limits, phases, order expiry).
    std::chrono::milliseconds dayLength = std::chrono::hours(24);

    // Accounts and money (money is integer thousandths of 1 文气).
    int64_t startingBalance = 2'000'000; // 2000 文气
    int64_t adReward = 1'000'000;        // 1000 文气
    std::chrono::milliseconds adCooldown = std::chrono::hours(8);

    // Words.
    std::chrono::milliseconds reviewDelay = std::chrono::minutes(1);
    std::chrono::milliseconds preparingPeriod = std::chrono::hours(24);
    std::vector<std::string> blockedNames; // names refused at review
    int64_t claimPrice = 100;              // 0.1 文气 a share while raising funds or preparing
    int64_t collectTarget = 50'000;        // shares subscribed to leave the crowd-funding board
    int64_t claimLimitPerPlayer = 5'000;   // shares one player may subscribe per word and phase
    int64_t firstIssueSize = 100'000;      // crowd-funding plus preparing subscriptions of a new word
    int collectDays = 7;                   // game days a word may raise funds before it fails
    int issueTriggerPercent = 200;         // close at this share of the last issue price opens an issue
    int issueSizePercent = 10;             // an additional issue offers this share of the issued shares
    int64_t minIssueSize = 1'000;

    // Trading.
    int64_t maxOrderAmount = 10'000'000;
    int maxOpenOrdersPerPlayer = 100; // keeps one player from filling the books with tiny orders
    int priceLimitPercent = 10;       // a day's prices stay within this of the previous close

    // The live stream: list rows' prices, the open word's book and the assets go to a client at most
    // this often (a screen redraws a few times a second); a trade of the open word and the player's
    // own events go at once.
    std::chrono::milliseconds livePaceInterval = std::chrono::milliseconds(250);

    // Gifts (the receiver gets giftReceivePercent, the rest leaves the economy).
    int64_t giftMin = 100'000;
    int64_t giftMax = 1'000'000'000;
    int giftReceivePercent = 70;

    // The demo world's bots act this often each (real time).
    std::chrono::milliseconds botInterval = std::chrono::milliseconds(1500);
    int botCount = 6;

    // Sign-in (SMS stand-in and tokens).
    std::chrono::milliseconds smsCodeLifetime = std::chrono::minutes(5);
    std::chrono::milliseconds smsResendInterval = std::chrono::seconds(60);
    int smsMaxAttempts = 5;       // wrong codes one source address may type for one code
    int smsMaxAttemptsInAll = 20; // wrong codes for one code from all addresses together
    std::chrono::milliseconds tokenLifetime = std::chrono::hours(24 * 30);

    // The three HTTP services, each: a request's head must arrive within httpHeadTimeout of
    // connecting or of the previous answer, the rest of it within httpRequestTimeout.
    std::chrono::milliseconds httpHeadTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds httpRequestTimeout = std::chrono::seconds(30);
    int httpMaxConnections = 1024;
    int httpMaxConnectionsPerAddress = 16;
    int httpWorkers = 8;

    // Rate limits of the sign-in API: a burst, then one more every so many milliseconds, per source
    // address and for all addresses together.
    double smsBurstPerAddress = 5;
    int64_t smsRefillPerAddressMs = 12'000;
    double smsBurstTotal = 20;
    int64_t smsRefillTotalMs = 1'000;
    double loginBurstPerAddress = 10;
    int64_t loginRefillPerAddressMs = 6'000;
    double loginBurstTotal = 100;
    int64_t loginRefillTotalMs = 50;

    // Object store (OSS REST protocol with V1 signatures) for word avatars.
    std::string ossBucket = "brindlecove";
    std::string ossAccessKeyId;     // from the config file or ZISHI_OSS_ACCESS_KEY_ID
    std::string ossAccessKeySecret; // from the config file or ZISHI_OSS_ACCESS_KEY_SECRET
    int64_t ossMaxObjectBytes = 2 * 1024 * 1024;
    int ossPort = 8899;
    std::chrono::milliseconds ossMaxClockSkew = std::chrono::minutes(15); // signed requests' Date
    bool ossPublicRead = true; // avatars may be read without a signature; writes always need one
    // A write needs an upload grant the game gives the word's owner; the shared key pair, which every
    // copy of the client holds, writes only when this is set (for clients without the extension).
    bool ossSharedWrites = false;
    std::chrono::milliseconds ossGrantLifetime = std::chrono::minutes(5);
};
