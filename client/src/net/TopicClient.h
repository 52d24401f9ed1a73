#pragma once

#include "main.pb.h"
#include "net/RpcClient.h"

// Calls of service Topic, one per method of the schema and named as there. Each takes the request and
// returns the reply to await; a call that ends without a reply throws RpcError at the await.
class TopicClient : public RpcClient
{
  public:
    using AllTopicInfo = com::brindlecove::grpc::service::AllTopicInfo;
    using BoardPager = com::brindlecove::grpc::service::BoardPager;
    using BoardStaticsInfo = com::brindlecove::grpc::service::BoardStaticsInfo;
    using Num = com::brindlecove::grpc::service::Num;
    using StockBriefPage = com::brindlecove::grpc::service::StockBriefPage;
    using Void = com::brindlecove::grpc::service::Void;

    using RpcClient::RpcClient;

    QCoro::Task<BoardStaticsInfo> boardStatistic(const Num& request) const;
    QCoro::Task<StockBriefPage> getTopicStock(const BoardPager& request) const;
    QCoro::Task<AllTopicInfo> getAllTopicInfo(const Void& request) const;
};
