#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// The game's tables as both stores keep them: the numbered migrations that make them, and the
// shape of each table's rows, from which each backend builds its writes. A new table is a
// migration (its SQLite and its PostgreSQL text side by side) and a Table here.
namespace StoreSchema {
enum class Type { Int, Text };

struct Column
{
    const char* name;
    Type type;
};

struct Table
{
    const char* name;
    std::vector<Column> columns; // the primary key's columns first
    size_t keyColumns = 1;
    // What a write does to a row that is already there: take these columns from the write, or,
    // when empty, every column outside the key (a table that is all key leaves the row alone).
    std::vector<const char*> updated = {};
    // Change the row only when one of the updated columns differs, so a write of an unchanged row
    // rewrites no index.
    bool onlyWhenChanged = false;
};

constexpr Type I = Type::Int, T = Type::Text;

// The phone never changes, and is indexed: leaving it out of the update leaves the index alone.
inline const Table Accounts{"accounts",
                            {{"id", I},
                             {"phone", T},
                             {"name", T},
                             {"balance", I},
                             {"last_ad_ms", I},
                             {"last_create_day", I},
                             {"created_ms", I}},
                            1,
                            {"name", "balance", "last_ad_ms", "last_create_day", "created_ms"}};
inline const Table Topics{"topics", {{"id", I}, {"name", T}, {"parent_id", I}, {"status", I}}};
inline const Table Stocks{"stocks",
                          {{"id", I},
                           {"name", T},
                           {"owner_id", I},
                           {"topic_id", I},
                           {"title", T},
                           {"description", T},
                           {"status", I},
                           {"created_ms", I},
                           {"phase_ms", I},
                           {"price", I},
                           {"prev_close", I},
                           {"issued", I},
                           {"subscribed", I},
                           {"issue_size", I},
                           {"issue_round", I},
                           {"issue_base", I}}};
inline const Table Holdings{
    "holdings", {{"account_id", I}, {"stock_id", I}, {"free", I}, {"locked", I}, {"cost", I}}, 2};
// Only what a fill or an end changes, and only when it did: the open-orders index is left alone
// while the status stays.
inline const Table Orders{"orders",
                          {{"id", I},
                           {"account_id", I},
                           {"stock_id", I},
                           {"type", I},
                           {"price", I},
                           {"amount", I},
                           {"filled", I},
                           {"traded", I},
                           {"locked", I},
                           {"status", I},
                           {"day", I},
                           {"time_ms", I}},
                          1,
                          {"filled", "traded", "locked", "status"},
                          true};
inline const Table Claims{"claims",
                          {{"id", I},
                           {"account_id", I},
                           {"stock_id", I},
                           {"phase", I},
                           {"round", I},
                           {"price", I},
                           {"amount", I},
                           {"state", I},
                           {"time_ms", I}}};
inline const Table Bonuses{"bonuses",
                           {{"id", I}, {"account_id", I}, {"stock_id", I}, {"type", I}, {"value", I}, {"time_ms", I}}};
inline const Table Prices{"prices", {{"stock_id", I}, {"bucket", I}, {"time_ms", I}, {"price", I}}, 2};
inline const Table Messages{"messages", {{"id", I}, {"account_id", I}, {"content", T}, {"time_ms", I}}};
inline const Table Watches{"watches", {{"account_id", I}, {"stock_id", I}}, 2};
inline const Table Follows{"follows", {{"follower", I}, {"followee", I}}, 2};
inline const Table Meta{"meta", {{"key", T}, {"value", I}}};
inline const Table Candles{
    "candles", {{"stock_id", I}, {"day", I}, {"open", I}, {"high", I}, {"low", I}, {"close", I}, {"volume", I}}, 2};
inline const Table AssetDays{"asset_days", {{"account_id", I}, {"day", I}, {"assets", I}, {"time_ms", I}}, 2};

// "(a, b, c)" of the table's columns.
std::string ColumnList(const Table& t);
// What follows the rows of an upsert, the same text in both dialects:
// "ON CONFLICT (key) DO UPDATE SET c = excluded.c, ... [WHERE ...]" or "ON CONFLICT DO NOTHING".
std::string OnConflict(const Table& t);

// Migration n brings a database from version n-1 to n. A released migration never changes; the
// next change is a new entry at the end, written for both backends.
struct Migration
{
    const char* sqlite;
    const char* postgresql;
};
std::span<const Migration> Migrations();
} // namespace StoreSchema
