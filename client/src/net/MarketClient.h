#pragma once

#include "market_ext.pb.h"
#include "net/RpcClient.h"

// Calls of our market extension (cancel, positions, candles, asset history, the day clock, order
// details, the inbox by the page, upload grants, the rankings by period, the listed board's
// overview). Like the game's clients, a call that ends without a reply throws RpcError at the await;
// a server without the extension ends every call with UNIMPLEMENTED.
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
    using DayClock = zishi::ext::v1::DayClock;
    using OrderListRequest = zishi::ext::v1::OrderListRequest;
    using OrderDetails = zishi::ext::v1::OrderDetails;
    using UploadGrantRequest = zishi::ext::v1::UploadGrantRequest;
    using UploadGrant = zishi::ext::v1::UploadGrant;
    using InboxRequest = zishi::ext::v1::InboxRequest;
    using Inbox = zishi::ext::v1::Inbox;
    using RankingRequest = zishi::ext::v1::RankingRequest;
    using Rankings = zishi::ext::v1::Rankings;
    using Overview = zishi::ext::v1::Overview;

    using RpcClient::RpcClient;

    QCoro::Task<Result> cancelOrder(const OrderRef& request) const;
    QCoro::Task<Positions> positions(const Empty& request) const;
    QCoro::Task<Candles> candles(const CandleRequest& request) const;
    QCoro::Task<AssetHistory> assetHistory(const HistoryRequest& request) const;
    QCoro::Task<DayClock> dayClock(const Empty& request) const;
    QCoro::Task<OrderDetails> orderDetails(const OrderListRequest& request) const;
    QCoro::Task<Inbox> inbox(const InboxRequest& request) const;
    QCoro::Task<Rankings> rankings(const RankingRequest& request) const;
    QCoro::Task<Overview> overview(const Empty& request) const;
    QCoro::Task<UploadGrant> uploadGrant(const UploadGrantRequest& request) const;
};
