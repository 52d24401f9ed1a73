#include "net/MarketClient.h"

#include "net/RpcClientCall.h"

MarketClient::Result MarketClient::cancelOrder(const OrderRef& request) const
{
    return RpcClientCall::Invoke<Result>(m_Channel.get(), "/zishi.ext.v1.Market/cancelOrder",
                                         &RpcChannel::Stubs::market, &zishi::ext::v1::Market::Stub::cancelOrder,
                                         request);
}

MarketClient::Positions MarketClient::positions(const Empty& request) const
{
    return RpcClientCall::Invoke<Positions>(m_Channel.get(), "/zishi.ext.v1.Market/positions",
                                            &RpcChannel::Stubs::market, &zishi::ext::v1::Market::Stub::positions,
                                            request);
}

MarketClient::Candles MarketClient::candles(const CandleRequest& request) const
{
    return RpcClientCall::Invoke<Candles>(m_Channel.get(), "/zishi.ext.v1.Market/candles", &RpcChannel::Stubs::market,
                                          &zishi::ext::v1::Market::Stub::candles, request);
}

MarketClient::AssetHistory MarketClient::assetHistory(const HistoryRequest& request) const
{
    return RpcClientCall::Invoke<AssetHistory>(m_Channel.get(), "/zishi.ext.v1.Market/assetHistory",
                                               &RpcChannel::Stubs::market,
                                               &zishi::ext::v1::Market::Stub::assetHistory, request);
}

MarketClient::Rankings MarketClient::rankings(const RankingRequest& request) const
{
    return RpcClientCall::Invoke<Rankings>(m_Channel.get(), "/zishi.ext.v1.Market/rankings", &RpcChannel::Stubs::market,
                                           &zishi::ext::v1::Market::Stub::rankings, request);
}

MarketClient::Overview MarketClient::overview(const Empty& request) const
{
    return RpcClientCall::Invoke<Overview>(m_Channel.get(), "/zishi.ext.v1.Market/overview", &RpcChannel::Stubs::market,
                                           &zishi::ext::v1::Market::Stub::overview, request);
}

MarketClient::DayClock MarketClient::dayClock(const Empty& request) const
{
    return RpcClientCall::Invoke<DayClock>(m_Channel.get(), "/zishi.ext.v1.Market/dayClock", &RpcChannel::Stubs::market,
                                           &zishi::ext::v1::Market::Stub::dayClock, request);
}

MarketClient::OrderDetails MarketClient::orderDetails(const OrderListRequest& request) const
{
    return RpcClientCall::Invoke<OrderDetails>(m_Channel.get(), "/zishi.ext.v1.Market/orderDetails",
                                               &RpcChannel::Stubs::market, &zishi::ext::v1::Market::Stub::orderDetails,
                                               request);
}

bool MarketClient::Probe() const
{
    try {
        HistoryRequest one;
        one.set_days(1);
        assetHistory(one);
        return true;
    } catch (const RpcError&) {
        return false;
    }
}
