#pragma once

#include "main.pb.h"
#include "market_ext.pb.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// What the word's page shows, worked out from the server's figures; shared by its panels.
class StockFigures
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;
    using StockInfo = com::brindlecove::grpc::service::StockInfo;

    // Statuses in which the word trades (listed, additional issue) and in which it takes claims.
    static bool IsTradable(int status);
    static bool IsClaimable(int status);
    // While shares are subscribed for the first time or again, before the word trades.
    static bool IsIssuing(int status) { return IsClaimable(status) && status != 5; }

    // 1 above zero, -1 below, 0 at zero: the rising, falling or unchanged colour of a figure.
    static int Trend(int64_t value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }
    // The price the day's change is measured from.
    static int64_t PreviousClose(const StockInfo& info) { return info.price() - info.change(); }

    // "代码：000012": the word's id, zero-padded to six digits.
    static QString CodeLine(int id);
    // The status with what goes with it: the day's limits while it trades, what remains to
    // subscribe while it takes claims.
    static QString StatusLine(const StockDetail& detail);
    // "+0.2  +20%" while the word trades; nothing otherwise.
    static QString ChangeText(const StockInfo& info);
    // "<label>: <value>" for the state, the holding, the shares, the market value, the followers,
    // the shareholders and the creator, in that order.
    static QStringList Attributes(const StockDetail& detail);

    // The position valued at `price`: market value, profit and its percentage as of that price.
    static zishi::ext::v1::Position Revalued(zishi::ext::v1::Position position, int64_t price);

    // Whether the server has the market extension (positions, candles) and there is a channel to
    // ask it.
    static bool MarketExtension();
};
