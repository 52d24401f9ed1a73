#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "game/RankIndex.h"

// The players by assets, best first (ties by id), kept up to date by the ticker: each refresh
// moves only the accounts whose assets changed, so it costs what changed, not how many players
// there are. The first page is published as a snapshot that getRanking reads with no lock of the
// game's; deeper pages and a player's place come from the kept order under its own lock, which the
// ticker holds only to move the accounts of one refresh. Another order of the same players by
// something their assets give (their growth since a period began) moves in the same Update.
class Ranking
{
  public:
    static constexpr size_t TopSize = 99;

    struct Entry
    {
        int32_t id = 0;
        int64_t assets = 0;
        int32_t followers = 0;
        std::string name;
    };
    // The first TopSize players as of the last refresh, and how many are ranked.
    struct Top
    {
        std::vector<Entry> entries;
        size_t total = 0;
    };
    // Growth is counted over a game day and over a game week (from its Monday, for days of 24 hours).
    enum Period { Day = 0, Week = 1, Periods = 2 };
    static constexpr int64_t NoBase = INT64_MIN;
    struct Assets
    {
        int32_t id = 0;
        int64_t assets = 0;
        // What the account had when each period began, for an account that joins mid-period after a
        // restart (its day-end snapshot); NoBase makes its assets at joining the base.
        int64_t base[Periods] = {NoBase, NoBase};
    };
    struct Growth
    {
        int32_t id = 0;
        int64_t assets = 0;
        int64_t base = 0; // growth is assets - base
    };

    Ranking();
    // Each account moves to the place its assets give it; one not ranked yet joins.
    void Update(const std::vector<Assets>& accounts);
    // The ranked accounts from place from + 1 on, best first, and how many are ranked.
    std::pair<std::vector<Assets>, size_t> Page(size_t from, size_t count) const;
    // The place from 1, or 0 for an account not ranked yet.
    int32_t PlaceOf(int32_t id) const;

    // A period begins: every ranked account's base becomes its assets now and its growth 0.
    void StartPeriod(Period p);
    // The ranked accounts by growth over the period, from place from + 1 on, and how many are ranked.
    std::pair<std::vector<Growth>, size_t> GrowthPage(Period p, size_t from, size_t count) const;
    // The place by growth from 1 (0 for an account not ranked yet) and the account's figures.
    std::pair<int32_t, Growth> GrowthOf(Period p, int32_t id) const;

    std::shared_ptr<const Top> Current() const;
    void Publish(Top top);

  private:
    mutable std::shared_mutex m_mutex; // the order and the assets by id
    RankIndex m_order;
    std::vector<int64_t> m_assets; // by id, as ranked
    std::vector<uint8_t> m_ranked; // by id
    // By period: each ranked account's base and the kept order of assets less base.
    std::vector<int64_t> m_base[Periods];
    RankIndex m_growth[Periods];

    mutable std::mutex m_topMutex; // held only to copy or swap the pointer
    std::shared_ptr<const Top> m_top;
};
