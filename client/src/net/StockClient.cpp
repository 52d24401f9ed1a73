#include "net/StockClient.h"

#include "net/RpcClientCall.h"

QCoro::Task<StockClient::StockDetail> StockClient::getStock(const Num& request) const
{
    return RpcClientCall::Invoke<StockDetail>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Stock/getStock", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.stock->PrepareAsyncgetStock(call...); });
}

QCoro::Task<StockClient::Void> StockClient::getStockTopic(const Void& request) const
{
    return RpcClientCall::Invoke<Void>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Stock/getStockTopic", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.stock->PrepareAsyncgetStockTopic(call...); });
}

QCoro::Task<StockClient::StockBriefPage> StockClient::searchStock(const Pager& request) const
{
    return RpcClientCall::Invoke<StockBriefPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Stock/searchStock", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.stock->PrepareAsyncsearchStock(call...); });
}

QCoro::Task<StockClient::Code> StockClient::createStock(const SetStockForm& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Stock/createStock", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.stock->PrepareAsynccreateStock(call...); });
}

QCoro::Task<StockClient::Code> StockClient::editStock(const SetStockForm& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Stock/editStock", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.stock->PrepareAsynceditStock(call...); });
}

QCoro::Task<StockClient::Code> StockClient::claimStock(const CreateClaimForm& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Stock/claimStock", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.stock->PrepareAsyncclaimStock(call...); });
}
