#pragma once

#include "main.pb.h"
#include "net/RpcClient.h"

// Blocking calls of service Stock, one per method of the schema and named as there. Each takes
// the request and returns the reply; a call that ends without a reply throws RpcError.
class StockClient : public RpcClient
{
  public:
    using Code = com::brindlecove::grpc::service::Code;
    using CreateClaimForm = com::brindlecove::grpc::service::CreateClaimForm;
    using Num = com::brindlecove::grpc::service::Num;
    using Pager = com::brindlecove::grpc::service::Pager;
    using SetStockForm = com::brindlecove::grpc::service::SetStockForm;
    using StockBriefPage = com::brindlecove::grpc::service::StockBriefPage;
    using StockDetail = com::brindlecove::grpc::service::StockDetail;
    using Void = com::brindlecove::grpc::service::Void;

    using RpcClient::RpcClient;

    StockDetail getStock(const Num& request) const;
    Void getStockTopic(const Void& request) const;
    StockBriefPage searchStock(const Pager& request) const;
    Code createStock(const SetStockForm& request) const;
    Code editStock(const SetStockForm& request) const;
    Code claimStock(const CreateClaimForm& request) const;
};
