#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "SmsLog.h"
#include "auth/AuthStore.h"
#include "http/HttpServices.h"
#include "http/UploadGrants.h"

// The three HTTP services on a loopback address of the test's own, over a fresh folder that holds
// the data (unless a test points dataDir elsewhere inside it) and goes away afterwards.
class HttpWorld : public ::testing::Test
{
  protected:
    explicit HttpWorld(const char* host) : host(host)
    {
        char pattern[] = "/tmp/zishi-http-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        dir = pattern;
        config.host = host;
        config.apiPort = 19899;
        config.contentPort = 18898;
        config.ossPort = 18899;
        config.dataDir = dir.string();
    }

    ~HttpWorld() override
    {
        services.reset();
        auth.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void StartServices()
    {
        auth = std::make_unique<AuthStore>(config);
        auto known = [this](int32_t id) { return words.count(id) > 0; };
        services = std::make_unique<HttpServices>(config, *auth, known, &grants);
        std::string error;
        ASSERT_TRUE(services->Start(&error)) << error;
    }

    std::string host;
    std::filesystem::path dir;
    ServerConfig config;
    std::set<int32_t> words{1, 3, 5, 7, 8, 12}; // the ids the object store takes avatars for
    // What the game would hand the words' owners; the store checks the grants against it.
    UploadGrants grants{std::chrono::minutes(5), 64 * 1024};
    std::unique_ptr<AuthStore> auth;
    std::unique_ptr<HttpServices> services;
};
