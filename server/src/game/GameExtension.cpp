// What the game offers beyond its protocol, read from the same state as every query.
#include <algorithm>

#include "game/Game.h"

std::vector<Game::Position> Game::Positions(int32_t me) const
{
    std::shared_lock lock(m_mutex);
    std::vector<Position> out;
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return out;
    for (const auto& [stockId, h] : a->second.holdings) {
        int64_t amount = h.free + h.locked;
        auto s = m_stocks.find(stockId);
        if (amount <= 0 || s == m_stocks.end())
            continue;
        out.push_back(Position{stockId, s->second.row.name, amount, h.cost, s->second.row.price, h.free});
    }
    return out;
}

std::optional<std::vector<Game::OrderDetail>> Game::OrderDetails(int32_t me, int32_t stockId, int32_t size) const
{
    std::shared_lock lock(m_mutex);
    const auto* recent = [&]() -> const ShortHistory<std::shared_ptr<Model::Order>>* {
        if (stockId > 0) {
            auto s = m_stocks.find(stockId);
            return s == m_stocks.end() ? nullptr : &s->second.recentOrders;
        }
        auto a = m_accounts.find(me);
        return a == m_accounts.end() ? nullptr : &a->second.Extra().recentOrders;
    }();
    if (!recent && stockId > 0)
        return std::nullopt;
    std::vector<OrderDetail> out;
    if (!recent)
        return out;
    const size_t most = static_cast<size_t>(std::clamp(size, 1, 99));
    for (auto o = recent->rbegin(); o != recent->rend() && out.size() < most; ++o)
        out.push_back(OrderDetail{(*o)->id, (*o)->timeMs, (*o)->filled});
    return out;
}

std::optional<std::vector<Model::Candle>> Game::Candles(int32_t stockId, int32_t days) const
{
    std::shared_lock lock(m_mutex);
    auto s = m_stocks.find(stockId);
    if (s == m_stocks.end())
        return std::nullopt;
    days = std::clamp(days, 1, MaxHistoryDays);
    // Today is one of the days asked for: on day 100, days = 7 keeps 94 to 100. Days without a
    // candle are not filled in, so fewer may come back.
    const int64_t from = m_day - days + 1;
    std::vector<Model::Candle> out;
    for (const Model::Candle& c : s->second.candles)
        if (c.day >= from)
            out.push_back(c);
    return out;
}

std::vector<Model::AssetDay> Game::AssetHistory(int32_t me, int32_t days) const
{
    std::shared_lock lock(m_mutex);
    std::vector<Model::AssetDay> out;
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return out;
    days = std::clamp(days, 1, MaxHistoryDays);
    const int64_t from = m_day - days;
    for (const Model::AssetDay& d : a->second.Extra().assetDays)
        if (d.day >= from && d.day < m_day)
            out.push_back(d);
    out.push_back(Model::AssetDay{me, m_day, AssetsOf(a->second), m_clock.NowMs()});
    return out;
}

std::optional<Results::Rankings> Game::GetRankings(int32_t me, int32_t period) const
{
    if (period < 0 || period > 2)
        return std::nullopt;
    Results::Rankings out;
    std::vector<Ranking::Growth> top;
    std::pair<int32_t, Ranking::Growth> mine;
    if (period == 0) {
        // Everyone began with the same grant: the order of growth is the order of assets.
        const int64_t grant = m_config.startingBalance;
        auto [page, total] = m_ranking.Page(0, Ranking::TopSize);
        for (const Ranking::Assets& a : page)
            top.push_back(Ranking::Growth{a.id, a.assets, grant});
        out.total = static_cast<int32_t>(std::min<size_t>(total, INT32_MAX));
        const auto ranked = m_ranking.GrowthOf(Ranking::Day, me).second;
        mine = {m_ranking.PlaceOf(me), Ranking::Growth{me, ranked.assets, grant}};
    } else {
        const auto p = period == 1 ? Ranking::Day : Ranking::Week;
        auto [page, total] = m_ranking.GrowthPage(p, 0, Ranking::TopSize);
        top = std::move(page);
        out.total = static_cast<int32_t>(std::min<size_t>(total, INT32_MAX));
        mine = m_ranking.GrowthOf(p, me);
    }
    std::shared_lock lock(m_mutex);
    out.fromDay = period == 0 ? 0 : period == 1 ? m_day : WeekStart(m_day);
    int32_t place = 0;
    for (const Ranking::Growth& g : top) {
        auto a = m_accounts.find(g.id);
        out.top.push_back(Results::RankedPlayer{
            ++place, g.id, a == m_accounts.end() ? std::string() : a->second.row.name, g.assets, g.base});
    }
    out.me = Results::RankedPlayer{mine.first, me, {}, mine.second.assets, mine.second.base};
    if (auto a = m_accounts.find(me); a != m_accounts.end()) {
        out.me.name = a->second.row.name;
        // Not ranked yet (newer than the last refresh): the assets now, grown by nothing this period.
        if (mine.first == 0) {
            out.me.assets = AssetsOf(a->second);
            out.me.base = period == 0 ? m_config.startingBalance : out.me.assets;
        }
    }
    return out;
}

Results::Inbox Game::Inbox(int32_t me, int32_t offset, int32_t limit) const
{
    std::shared_lock lock(m_mutex);
    Results::Inbox out;
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return out;
    const auto& msgs = a->second.Extra().messages;
    out.total = static_cast<int32_t>(std::min<size_t>(msgs.size(), INT32_MAX));
    const size_t from = static_cast<size_t>(std::max(offset, 0));
    const size_t count = static_cast<size_t>(std::clamp(limit, 1, MaxInboxPage));
    // The page's cost follows the page, not the whole list.
    for (size_t i = from; i < msgs.size() && i < from + count; ++i)
        out.messages.push_back(msgs[msgs.size() - 1 - i]);
    return out;
}
