#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestStore.h"
#include "demo/DemoWorld.h"
#include "game/Game.h"

// A game on a fresh data folder and a fresh store with a clock the test moves by hand.
class GameWorld
{
  public:
    explicit GameWorld(ServerConfig config = Defaults()) : m_config(std::move(config))
    {
        char pattern[] = "/tmp/zishi-game-XXXXXX";
        m_dir = mkdtemp(pattern);
        m_config.dataDir = m_dir;
        m_config.store = m_store.Location();
        Open();
    }

    ~GameWorld()
    {
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    static ServerConfig Defaults()
    {
        ServerConfig c;
        c.dayLength = std::chrono::hours(24);
        c.reviewDelay = std::chrono::minutes(1);
        c.preparingPeriod = std::chrono::hours(1);
        c.blockedNames = {"禁词"};
        return c;
    }

    // Closes the game and opens it again from the database, as a restart would.
    void Open()
    {
        game.reset();
        game = std::make_unique<Game>(m_config, m_dir + "/zishi.db", [this] { return now.load(); });
        DemoWorld::EnsureTopics(*game);
    }

    void Advance(std::chrono::milliseconds d)
    {
        now += d.count();
        game->Tick();
    }

    // Start of the next game day plus a minute.
    void NextDay()
    {
        int64_t len = game->Clock().DayLengthMs();
        int64_t day = game->Clock().Day(now);
        while (game->Clock().Day(now) == day)
            now += len / 4;
        game->Tick();
    }

    int32_t Player(int n) { return game->SignIn("1380000" + std::to_string(1000 + n)); }

    // A word taken through review, crowd-funding and preparing, listed with `holders` each holding
    // target / holders.size() shares.
    int32_t ListedWord(int32_t owner, const std::string& name, const std::vector<int32_t>& holders)
    {
        int32_t id = NewWord(owner, name);
        int64_t each = m_config.collectTarget / static_cast<int64_t>(holders.size());
        for (int32_t h : holders)
            EXPECT_EQ(Claim(h, id, each), 0);
        Advance(m_config.preparingPeriod);
        EXPECT_EQ(Status(id), 4);
        return id;
    }

    // A word past review, raising funds.
    int32_t NewWord(int32_t owner, const std::string& name, int32_t topic = 101)
    {
        EXPECT_EQ(game->CreateStock(owner, Forms::Word{0, name, topic, "标题", "描述"}), 0);
        Advance(m_config.reviewDelay);
        int32_t id = 0;
        for (const auto& v : game->Stocks())
            id = std::max(id, v.id);
        return id;
    }

    int32_t Claim(int32_t who, int32_t stock, int64_t amount, int64_t price = -1)
    {
        return game->ClaimStock(who, Forms::Claim{stock, price >= 0 ? price : ClaimPrice(stock), amount});
    }

    int32_t Order(int32_t who, int32_t stock, int type, int64_t price, int64_t amount)
    {
        return game->CreateOrder(who, Forms::Order{stock, type, price, amount});
    }

    // The word as `who` sees it; a default (status 0) one for a word that does not exist.
    Results::WordDetail Detail(int32_t who, int32_t stock)
    {
        return game->GetStock(who, stock).value_or(Results::WordDetail{});
    }

    int32_t Status(int32_t stock) { return Detail(0, stock).status; }
    int64_t ClaimPrice(int32_t stock)
    {
        for (const auto& v : game->Stocks())
            if (v.id == stock)
                return v.claimPrice;
        return 0;
    }

    Results::AccountInfo Info(int32_t who) { return game->GetInfo(who); }

    const ServerConfig& Config() const { return m_config; }
    const std::string& Dir() const { return m_dir; }

    std::atomic<int64_t> now{1'767'225'600'000 + 3'600'000}; // 2026-01-01 09:00 China time
    std::unique_ptr<Game> game;

  private:
    ServerConfig m_config;
    std::string m_dir;
    TestStore::Fresh m_store;
};
