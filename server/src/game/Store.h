#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/GameModel.h"
#include "game/StoreSchema.h"

// The game's durable log: written by the committer, read once at start-up. Model rows go in, a
// snapshot comes out; which database holds them is the backend's business (StoreSqlite: zishi.db,
// the embedded default; StorePostgres: a PostgreSQL database). Used by one thread at a time, and
// each database by one server at a time.
class Store
{
  public:
    struct Snapshot
    {
        std::vector<Model::Account> accounts;
        std::vector<Model::Topic> topics;
        std::vector<Model::Stock> stocks;
        std::vector<Model::Holding> holdings; // by account, then word
        std::vector<Model::Order> orders;     // open ones and those of recent days
        std::vector<Model::Claim> claims;
        std::vector<Model::Bonus> bonuses;                         // the most recent per account
        std::vector<std::pair<int32_t, Model::PricePoint>> prices; // per word, oldest first
        std::vector<Model::Message> messages;
        std::vector<std::pair<int32_t, int32_t>> watches; // account, word
        std::vector<std::pair<int32_t, int32_t>> follows; // follower, followee
        std::vector<Model::Candle> candles;               // per word, oldest first
        std::vector<Model::AssetDay> assetDays;           // per account, oldest first
        std::map<std::string, int64_t> meta;
        int64_t maxOrderId = 0, maxClaimId = 0, maxBonusId = 0, maxMessageId = 0;
    };

    // `location` is "sqlite" (or empty) for the file at sqlitePath, or "postgresql:<conninfo>"
    // (a libpq connection string or URI; "postgresql://..." is taken whole). A database that
    // cannot be reached yet is tried again for up to connectFor.
    static std::unique_ptr<Store> Open(const std::string& location, const std::string& sqlitePath,
                                       std::chrono::milliseconds connectFor = std::chrono::seconds(30));
    // An empty text when Open could make sense of `location`, else what is wrong with it.
    static std::string CheckLocation(const std::string& location);

    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Orders of days before keepOrdersFromDay that are no longer open, and candles and day-end assets
    // before keepHistoryFromDay, stay in the database only.
    Snapshot Load(int64_t keepOrdersFromDay, size_t pricePointsPerStock, int64_t keepHistoryFromDay = INT64_MIN);

    // The version of the open database, and the one this program migrates to. Opening applies the
    // missing migrations in order and refuses a database newer than the program.
    virtual int SchemaVersion() = 0;
    static int LatestSchemaVersion();

    // Everything written between the two lands together or not at all; Commit throws when it did
    // not land.
    virtual void Begin() = 0;
    virtual void Commit() = 0;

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

  protected:
    Store() = default;

    using Value = std::variant<int64_t, std::string>;
    using Row = std::vector<Value>; // a table's columns in its order

    class Cursor
    {
      public:
        virtual int64_t Int(int column) const = 0;
        virtual std::string Text(int column) const = 0;

      protected:
        ~Cursor() = default;
    };

    // The row replaces the one with its key, within the open transaction.
    virtual void Upsert(const StoreSchema::Table& table, Row&& row) = 0;
    // `key` holds the key columns only.
    virtual void Delete(const StoreSchema::Table& table, Row&& key) = 0;
    // A read whose parameters are written `?`; `each` sees every row in turn.
    virtual void Query(std::string_view sql, const std::vector<int64_t>& params,
                       const std::function<void(const Cursor&)>& each) = 0;

    struct Read
    {
        std::string sql;
        std::vector<int64_t> params;
        std::function<void(const Cursor&)> each;
    };
    // Every read done on return. A backend may run them side by side, each on a connection and a
    // thread of its own, so each read's `each` touches only what that read fills; by default they
    // run in turn through Query.
    virtual void QueryAll(std::vector<Read>& reads);
    // How many reads QueryAll runs at once.
    virtual size_t ReadsAtOnce() const { return 1; }
};
