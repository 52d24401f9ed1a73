#pragma once

#include "main.pb.h"
#include "net/RpcClient.h"

// Blocking calls of service Order, one per method of the schema and named as there. Each takes
// the request and returns the reply; a call that ends without a reply throws RpcError.
class OrderClient : public RpcClient
{
  public:
    using Code = com::brindlecove::grpc::service::Code;
    using CreateOrderForm = com::brindlecove::grpc::service::CreateOrderForm;
    using OrderPage = com::brindlecove::grpc::service::OrderPage;
    using Pager = com::brindlecove::grpc::service::Pager;
    using StockOrderPager = com::brindlecove::grpc::service::StockOrderPager;

    using RpcClient::RpcClient;

    OrderPage listStockOrder(const StockOrderPager& request) const;
    OrderPage listOrder(const Pager& request) const;
    Code createOrder(const CreateOrderForm& request) const;
};
