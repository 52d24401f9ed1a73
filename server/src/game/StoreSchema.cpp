#include "game/StoreSchema.h"

#include <iterator>

namespace StoreSchema {
namespace {
// SQLite's first migration is written with IF NOT EXISTS because databases from before the schema
// had a version are at user_version 0 and already hold these tables. PostgreSQL databases always
// had a version. Integers are 64 bits on both. PostgreSQL writes a changed row anew; tables whose
// rows change in place leave room on each page, so the new row stays on the old one's page and
// no index is rewritten (a heap-only update: about a third of the log a commit writes otherwise).
const Migration All[] = {
    {// 1: the game's tables as first released.
     R"sql(
CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY, phone TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  balance INTEGER NOT NULL, last_ad_ms INTEGER NOT NULL, last_create_day INTEGER NOT NULL, created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS topics (id INTEGER PRIMARY KEY, name TEXT NOT NULL, parent_id INTEGER NOT NULL,
  status INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS stocks (id INTEGER PRIMARY KEY, name TEXT NOT NULL, owner_id INTEGER NOT NULL,
  topic_id INTEGER NOT NULL, title TEXT NOT NULL, description TEXT NOT NULL, status INTEGER NOT NULL,
  created_ms INTEGER NOT NULL, phase_ms INTEGER NOT NULL, price INTEGER NOT NULL, prev_close INTEGER NOT NULL,
  issued INTEGER NOT NULL, subscribed INTEGER NOT NULL, issue_size INTEGER NOT NULL, issue_round INTEGER NOT NULL,
  issue_base INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS holdings (account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL, free INTEGER NOT NULL,
  locked INTEGER NOT NULL, PRIMARY KEY (account_id, stock_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS orders (id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL,
  type INTEGER NOT NULL, price INTEGER NOT NULL, amount INTEGER NOT NULL, filled INTEGER NOT NULL,
  traded INTEGER NOT NULL, locked INTEGER NOT NULL, status INTEGER NOT NULL, day INTEGER NOT NULL,
  time_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS orders_open ON orders (status, day);
CREATE TABLE IF NOT EXISTS claims (id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL,
  phase INTEGER NOT NULL, round INTEGER NOT NULL, price INTEGER NOT NULL, amount INTEGER NOT NULL,
  state INTEGER NOT NULL, time_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS bonuses (id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL,
  type INTEGER NOT NULL, value INTEGER NOT NULL, time_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS bonuses_account ON bonuses (account_id, id);
CREATE TABLE IF NOT EXISTS prices (stock_id INTEGER NOT NULL, bucket INTEGER NOT NULL, time_ms INTEGER NOT NULL,
  price INTEGER NOT NULL, PRIMARY KEY (stock_id, bucket)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, content TEXT NOT NULL,
  time_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS watches (account_id INTEGER NOT NULL, stock_id INTEGER NOT NULL,
  PRIMARY KEY (account_id, stock_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS follows (follower INTEGER NOT NULL, followee INTEGER NOT NULL,
  PRIMARY KEY (follower, followee)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
)sql",
     R"sql(
CREATE TABLE accounts (id BIGINT PRIMARY KEY, phone TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  balance BIGINT NOT NULL, last_ad_ms BIGINT NOT NULL, last_create_day BIGINT NOT NULL, created_ms BIGINT NOT NULL) WITH (fillfactor = 80);
CREATE TABLE topics (id BIGINT PRIMARY KEY, name TEXT NOT NULL, parent_id BIGINT NOT NULL, status BIGINT NOT NULL);
CREATE TABLE stocks (id BIGINT PRIMARY KEY, name TEXT NOT NULL, owner_id BIGINT NOT NULL,
  topic_id BIGINT NOT NULL, title TEXT NOT NULL, description TEXT NOT NULL, status BIGINT NOT NULL,
  created_ms BIGINT NOT NULL, phase_ms BIGINT NOT NULL, price BIGINT NOT NULL, prev_close BIGINT NOT NULL,
  issued BIGINT NOT NULL, subscribed BIGINT NOT NULL, issue_size BIGINT NOT NULL, issue_round BIGINT NOT NULL,
  issue_base BIGINT NOT NULL) WITH (fillfactor = 80);
CREATE TABLE holdings (account_id BIGINT NOT NULL, stock_id BIGINT NOT NULL, free BIGINT NOT NULL,
  locked BIGINT NOT NULL, PRIMARY KEY (account_id, stock_id)) WITH (fillfactor = 80);
CREATE TABLE orders (id BIGINT PRIMARY KEY, account_id BIGINT NOT NULL, stock_id BIGINT NOT NULL,
  type BIGINT NOT NULL, price BIGINT NOT NULL, amount BIGINT NOT NULL, filled BIGINT NOT NULL,
  traded BIGINT NOT NULL, locked BIGINT NOT NULL, status BIGINT NOT NULL, day BIGINT NOT NULL,
  time_ms BIGINT NOT NULL) WITH (fillfactor = 80);
CREATE INDEX orders_open ON orders (status, day);
CREATE TABLE claims (id BIGINT PRIMARY KEY, account_id BIGINT NOT NULL, stock_id BIGINT NOT NULL,
  phase BIGINT NOT NULL, round BIGINT NOT NULL, price BIGINT NOT NULL, amount BIGINT NOT NULL,
  state BIGINT NOT NULL, time_ms BIGINT NOT NULL) WITH (fillfactor = 80);
CREATE TABLE bonuses (id BIGINT PRIMARY KEY, account_id BIGINT NOT NULL, stock_id BIGINT NOT NULL,
  type BIGINT NOT NULL, value BIGINT NOT NULL, time_ms BIGINT NOT NULL);
CREATE INDEX bonuses_account ON bonuses (account_id, id);
CREATE TABLE prices (stock_id BIGINT NOT NULL, bucket BIGINT NOT NULL, time_ms BIGINT NOT NULL,
  price BIGINT NOT NULL, PRIMARY KEY (stock_id, bucket)) WITH (fillfactor = 80);
CREATE TABLE messages (id BIGINT PRIMARY KEY, account_id BIGINT NOT NULL, content TEXT NOT NULL,
  time_ms BIGINT NOT NULL);
CREATE TABLE watches (account_id BIGINT NOT NULL, stock_id BIGINT NOT NULL, PRIMARY KEY (account_id, stock_id));
CREATE TABLE follows (follower BIGINT NOT NULL, followee BIGINT NOT NULL, PRIMARY KEY (follower, followee));
CREATE TABLE meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL) WITH (fillfactor = 80);
)sql"},
    {// 2: what the market extension keeps. A holding's cost basis (money paid for the shares held,
     // fees included); holdings from before start at their market value, the only figure there is,
     // so their profit counts from the upgrade. Daily candles and the accounts' day-end assets.
     R"sql(
ALTER TABLE holdings ADD COLUMN cost INTEGER NOT NULL DEFAULT 0;
UPDATE holdings SET cost = (free + locked) * COALESCE((SELECT price FROM stocks WHERE stocks.id = holdings.stock_id), 0);
CREATE TABLE candles (stock_id INTEGER NOT NULL, day INTEGER NOT NULL, open INTEGER NOT NULL, high INTEGER NOT NULL,
  low INTEGER NOT NULL, close INTEGER NOT NULL, volume INTEGER NOT NULL, PRIMARY KEY (stock_id, day)) WITHOUT ROWID;
CREATE TABLE asset_days (account_id INTEGER NOT NULL, day INTEGER NOT NULL, assets INTEGER NOT NULL,
  time_ms INTEGER NOT NULL, PRIMARY KEY (account_id, day)) WITHOUT ROWID;
)sql",
     R"sql(
ALTER TABLE holdings ADD COLUMN cost BIGINT NOT NULL DEFAULT 0;
UPDATE holdings SET cost = (free + locked) * COALESCE((SELECT price FROM stocks WHERE stocks.id = holdings.stock_id), 0);
CREATE TABLE candles (stock_id BIGINT NOT NULL, day BIGINT NOT NULL, open BIGINT NOT NULL, high BIGINT NOT NULL,
  low BIGINT NOT NULL, close BIGINT NOT NULL, volume BIGINT NOT NULL, PRIMARY KEY (stock_id, day)) WITH (fillfactor = 80);
CREATE TABLE asset_days (account_id BIGINT NOT NULL, day BIGINT NOT NULL, assets BIGINT NOT NULL,
  time_ms BIGINT NOT NULL, PRIMARY KEY (account_id, day));
)sql"},
};
} // namespace

std::span<const Migration> Migrations()
{
    return {All, std::size(All)};
}

std::string ColumnList(const Table& t)
{
    std::string s = "(";
    for (size_t i = 0; i < t.columns.size(); ++i)
        s += (i ? ", " : "") + std::string(t.columns[i].name);
    return s + ")";
}

std::string OnConflict(const Table& t)
{
    std::vector<const char*> updated = t.updated;
    if (updated.empty())
        for (size_t i = t.keyColumns; i < t.columns.size(); ++i)
            updated.push_back(t.columns[i].name);
    if (updated.empty())
        return "ON CONFLICT DO NOTHING";
    std::string s = "ON CONFLICT (";
    for (size_t i = 0; i < t.keyColumns; ++i)
        s += (i ? ", " : "") + std::string(t.columns[i].name);
    s += ") DO UPDATE SET ";
    for (size_t i = 0; i < updated.size(); ++i)
        s += (i ? ", " : "") + std::string(updated[i]) + " = excluded." + updated[i];
    if (t.onlyWhenChanged) {
        s += " WHERE ";
        for (size_t i = 0; i < updated.size(); ++i)
            s +=
                (i ? " OR " : "") + std::string(t.name) + "." + updated[i] + " IS DISTINCT FROM excluded." + updated[i];
    }
    return s;
}
} // namespace StoreSchema
