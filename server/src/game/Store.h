#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/GameModel.h"

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

// zishi.db: WAL, synchronous=FULL, every statement prepared once and bound, held by one server at a
// time (zishi.db.lock). Used by one thread at a time (the committer writes, the loader reads before
// the game starts).
class Store
{
  public:
    struct Snapshot
    {
        std::vector<Model::Account> accounts;
        std::vector<Model::Topic> topics;
        std::vector<Model::Stock> stocks;
        std::vector<Model::Holding> holdings;
        std::vector<Model::Order> orders; // open ones and those of recent days
        std::vector<Model::Claim> claims;
        std::vector<Model::Bonus> bonuses;                         // the most recent per account
        std::vector<std::pair<int32_t, Model::PricePoint>> prices; // per word, oldest first
        std::vector<Model::Message> messages;
        std::vector<std::pair<int32_t, int32_t>> watches; // account, word
        std::vector<std::pair<int32_t, int32_t>> follows; // follower, followee
        std::vector<Model::Candle> candles;                // per word, oldest first
        std::vector<Model::AssetDay> assetDays;            // per account, oldest first
        std::map<std::string, int64_t> meta;
        int64_t maxOrderId = 0, maxClaimId = 0, maxBonusId = 0, maxMessageId = 0;
    };

    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Orders of days before keepOrdersFromDay that are no longer open, and candles and day-end assets
    // before keepHistoryFromDay, stay on disk only.
    Snapshot Load(int64_t keepOrdersFromDay, size_t pricePointsPerStock, int64_t keepHistoryFromDay = INT64_MIN);

    // PRAGMA user_version of the open database, and the one this program migrates to. Opening
    // applies the missing migrations in order and refuses a database newer than the program.
    int SchemaVersion() const;
    static int LatestSchemaVersion();

    void Begin();
    void Commit();
    void Rollback();

    void SaveAccount(const Model::Account& a);
    void SaveTopic(const Model::Topic& t);
    void SaveStock(const Model::Stock& s);
    void SaveHolding(const Model::Holding& h);
    void SaveOrder(const Model::Order& o);
    void SaveClaim(const Model::Claim& c);
    void SaveBonus(const Model::Bonus& b);
    void SavePrice(int32_t stockId, const Model::PricePoint& p);
    void SaveMessage(const Model::Message& m);
    void SaveCandle(const Model::Candle& c);
    void SaveAssetDay(const Model::AssetDay& d);
    void SetWatch(int32_t accountId, int32_t stockId, bool on);
    void SetFollow(int32_t follower, int32_t followee, bool on);
    void SetMeta(const std::string& key, int64_t value);

  private:
    void Migrate();
    SQLite::Statement& Prepared(const char* sql);

    std::unique_ptr<SQLite::Database> m_db;
    int m_lockFd = -1;
    std::map<const char*, std::unique_ptr<SQLite::Statement>> m_statements;
};
