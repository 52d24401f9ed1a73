#pragma once

#include "market_ext.pb.h"
#include "net/RpcClient.h"

// Blocking calls of our market extension (cancel, positions, candles, asset history, the day clock,
// order details). Like the
// game's clients, a call that ends without a reply throws RpcError; a server without the
// extension ends every call with UNIMPLEMENTED.
class MarketClient : public RpcClient
{
  public:
    using Empty = zishi::ext::v1::Empty;
    using OrderRef = zishi::ext::v1::OrderRef;
    using Result = zishi::ext::v1::Result;
    using Positions = zishi::ext::v1::Positions;
    using CandleRequest = zishi::ext::v1::CandleRequest;
    using Candles = zishi::ext::v1::Candles;
    using HistoryRequest = zishi::ext::v1::HistoryRequest;
    using AssetHistory = zishi::ext::v1::AssetHistory;
    using RankingRequest = zishi::ext::v1::RankingRequest;
    using Rankings = zishi::ext::v1::Rankings;
    using Overview = zishi::ext::v1::Overview;
    using DayClock = zishi::ext::v1::DayClock;
    using OrderListRequest = zishi::ext::v1::OrderListRequest;
    using OrderDetails = zishi::ext::v1::OrderDetails;

    using RpcClient::RpcClient;

    Result cancelOrder(const OrderRef& request) const;
    Positions positions(const Empty& request) const;
    Candles candles(const CandleRequest& request) const;
    AssetHistory assetHistory(const HistoryRequest& request) const;
    Rankings rankings(const RankingRequest& request) const;
    Overview overview(const Empty& request) const;
    DayClock dayClock(const Empty& request) const;
    OrderDetails orderDetails(const OrderListRequest& request) const;

    // Asks the server once whether it offers the extension: false for UNIMPLEMENTED, and for any
    // other failure too (a screen never offers what may not work).
    bool Probe() const;
};
