/*
 * Sends the three rpcs of service Order, two that fetch a page of orders and one that creates an
 * order, over the channel held by RpcClient.
 */
#include "net/OrderClient.h"

#include "net/RpcClientCall.h"

// Needs a StockOrderPager, while listOrder takes the plain Pager; both reply with an OrderPage.
OrderClient::OrderPage OrderClient::listStockOrder(const StockOrderPager& request) const
{
    return RpcClientCall::Invoke<OrderPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Order/listStockOrder",
                                            &RpcChannel::Stubs::order,
                                            &com::brindlecove::grpc::service::Order::Stub::listStockOrder, request);
}

OrderClient::OrderPage OrderClient::listOrder(const Pager& request) const
{
    return RpcClientCall::Invoke<OrderPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Order/listOrder",
                                            &RpcChannel::Stubs::order,
                                            &com::brindlecove::grpc::service::Order::Stub::listOrder, request);
}

// The Code has to be read by the caller. An RpcError leaves open whether the server took the
// order, so check the order list before sending it again.
OrderClient::Code OrderClient::createOrder(const CreateOrderForm& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Order/createOrder",
                                       &RpcChannel::Stubs::order,
                                       &com::brindlecove::grpc::service::Order::Stub::createOrder, request);
}
