#include "net/OrderClient.h"

#include "net/RpcClientCall.h"

QCoro::Task<OrderClient::OrderPage> OrderClient::listStockOrder(const StockOrderPager& request) const
{
    return RpcClientCall::Invoke<OrderPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Order/listStockOrder", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.order->PrepareAsynclistStockOrder(call...); });
}

QCoro::Task<OrderClient::OrderPage> OrderClient::listOrder(const Pager& request) const
{
    return RpcClientCall::Invoke<OrderPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Order/listOrder", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.order->PrepareAsynclistOrder(call...); });
}

QCoro::Task<OrderClient::Code> OrderClient::createOrder(const CreateOrderForm& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Order/createOrder", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.order->PrepareAsynccreateOrder(call...); });
}
