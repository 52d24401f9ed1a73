/*
 * Binds the calls of service Stock to RpcClientCall::Invoke, handing it the reply type, the
 * method's full path, the stub member to call through and the generated stub method. The path only
 * names the call in an RpcError; the stub method pointer decides what is called, so the two must
 * be changed together. A null m_Channel needs no check here, because Invoke turns it into an
 * UNAVAILABLE error.
 */
#include "net/StockClient.h"

#include "net/RpcClientCall.h"

StockClient::StockDetail StockClient::getStock(const Num& request) const
{
    return RpcClientCall::Invoke<StockDetail>(m_Channel.get(), "/com.brindlecove.grpc.service.Stock/getStock",
                                              &RpcChannel::Stubs::stock,
                                              &com::brindlecove::grpc::service::Stock::Stub::getStock, request);
}

StockClient::Void StockClient::getStockTopic(const Void& request) const
{
    return RpcClientCall::Invoke<Void>(m_Channel.get(), "/com.brindlecove.grpc.service.Stock/getStockTopic",
                                       &RpcChannel::Stubs::stock,
                                       &com::brindlecove::grpc::service::Stock::Stub::getStockTopic, request);
}

StockClient::StockBriefPage StockClient::searchStock(const Pager& request) const
{
    return RpcClientCall::Invoke<StockBriefPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Stock/searchStock",
                                                 &RpcChannel::Stubs::stock,
                                                 &com::brindlecove::grpc::service::Stock::Stub::searchStock, request);
}

// Code is the content of a reply that arrived, separate from the gRPC status that makes Invoke
// throw. A passed deadline throws as well, though the server may have carried the request out, so
// an RpcError does not prove that nothing was created.
StockClient::Code StockClient::createStock(const SetStockForm& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Stock/createStock",
                                       &RpcChannel::Stubs::stock,
                                       &com::brindlecove::grpc::service::Stock::Stub::createStock, request);
}

// Takes and returns the same types as createStock, so the compiler would accept either stub method
// in the other's place.
StockClient::Code StockClient::editStock(const SetStockForm& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Stock/editStock",
                                       &RpcChannel::Stubs::stock,
                                       &com::brindlecove::grpc::service::Stock::Stub::editStock, request);
}

StockClient::Code StockClient::claimStock(const CreateClaimForm& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Stock/claimStock",
                                       &RpcChannel::Stubs::stock,
                                       &com::brindlecove::grpc::service::Stock::Stub::claimStock, request);
}
