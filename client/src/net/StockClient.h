#pragma once

#include "main.pb.h"
#include "net/RpcClient.h"

// Calls of service Stock, one per method of the schema and named as there. Each takes the request and
// returns the reply to await; a call that ends without a reply throws RpcError at the await.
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

    QCoro::Task<StockDetail> getStock(const Num& request) const;
    QCoro::Task<Void> getStockTopic(const Void& request) const;
    QCoro::Task<StockBriefPage> searchStock(const Pager& request) const;
    QCoro::Task<Code> createStock(const SetStockForm& request) const;
    QCoro::Task<Code> editStock(const SetStockForm& request) const;
    QCoro::Task<Code> claimStock(const CreateClaimForm& request) const;
};
