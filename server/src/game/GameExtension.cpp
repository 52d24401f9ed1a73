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
        out.push_back(Position{stockId, s->second.row.name, amount, h.cost, s->second.row.price});
    }
    return out;
}

std::optional<std::vector<Model::Candle>> Game::Candles(int32_t stockId, int32_t days) const
{
    std::shared_lock lock(m_mutex);
    auto s = m_stocks.find(stockId);
    if (s == m_stocks.end())
        return std::nullopt;
    days = std::clamp(days, 1, MaxHistoryDays);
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
