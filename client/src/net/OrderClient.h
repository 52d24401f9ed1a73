#pragma once

#include "main.pb.h"
#include "net/RpcClient.h"

// Calls of service Order, one per method of the schema and named as there. Each takes the request and
// returns the reply to await; a call that ends without a reply throws RpcError at the await.
class OrderClient : public RpcClient
{
  public:
    using Code = com::brindlecove::grpc::service::Code;
    using CreateOrderForm = com::brindlecove::grpc::service::CreateOrderForm;
    using OrderPage = com::brindlecove::grpc::service::OrderPage;
    using Pager = com::brindlecove::grpc::service::Pager;
    using StockOrderPager = com::brindlecove::grpc::service::StockOrderPager;

    using RpcClient::RpcClient;

    QCoro::Task<OrderPage> listStockOrder(const StockOrderPager& request) const;
    QCoro::Task<OrderPage> listOrder(const Pager& request) const;
    QCoro::Task<Code> createOrder(const CreateOrderForm& request) const;
};
