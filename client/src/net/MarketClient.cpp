#include "net/MarketClient.h"

#include "net/RpcClientCall.h"

QCoro::Task<MarketClient::Result> MarketClient::cancelOrder(const OrderRef& request) const
{
    return RpcClientCall::Invoke<Result>(m_Channel, m_Calls, "/zishi.ext.v1.Market/cancelOrder", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsynccancelOrder(call...); });
}

QCoro::Task<MarketClient::Positions> MarketClient::positions(const Empty& request) const
{
    return RpcClientCall::Invoke<Positions>(m_Channel, m_Calls, "/zishi.ext.v1.Market/positions", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsyncpositions(call...); });
}

QCoro::Task<MarketClient::Candles> MarketClient::candles(const CandleRequest& request) const
{
    return RpcClientCall::Invoke<Candles>(m_Channel, m_Calls, "/zishi.ext.v1.Market/candles", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsynccandles(call...); });
}

QCoro::Task<MarketClient::AssetHistory> MarketClient::assetHistory(const HistoryRequest& request) const
{
    return RpcClientCall::Invoke<AssetHistory>(m_Channel, m_Calls, "/zishi.ext.v1.Market/assetHistory", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsyncassetHistory(call...); });
}

QCoro::Task<MarketClient::UploadGrant> MarketClient::uploadGrant(const UploadGrantRequest& request) const
{
    return RpcClientCall::Invoke<UploadGrant>(m_Channel, m_Calls, "/zishi.ext.v1.Market/uploadGrant", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsyncuploadGrant(call...); });
}

QCoro::Task<MarketClient::Inbox> MarketClient::inbox(const InboxRequest& request) const
{
    return RpcClientCall::Invoke<Inbox>(m_Channel, m_Calls, "/zishi.ext.v1.Market/inbox", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsyncinbox(call...); });
}

QCoro::Task<MarketClient::DayClock> MarketClient::dayClock(const Empty& request) const
{
    return RpcClientCall::Invoke<DayClock>(m_Channel, m_Calls, "/zishi.ext.v1.Market/dayClock", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsyncdayClock(call...); });
}

QCoro::Task<MarketClient::OrderDetails> MarketClient::orderDetails(const OrderListRequest& request) const
{
    return RpcClientCall::Invoke<OrderDetails>(m_Channel, m_Calls, "/zishi.ext.v1.Market/orderDetails", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsyncorderDetails(call...); });
}

QCoro::Task<MarketClient::Rankings> MarketClient::rankings(const RankingRequest& request) const
{
    return RpcClientCall::Invoke<Rankings>(m_Channel, m_Calls, "/zishi.ext.v1.Market/rankings", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsyncrankings(call...); });
}

QCoro::Task<MarketClient::Overview> MarketClient::overview(const Empty& request) const
{
    return RpcClientCall::Invoke<Overview>(m_Channel, m_Calls, "/zishi.ext.v1.Market/overview", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.market->PrepareAsyncoverview(call...); });
}
