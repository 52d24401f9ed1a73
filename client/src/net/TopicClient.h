#pragma once

#include "main.pb.h"
#include "net/RpcClient.h"

// Blocking calls of service Topic, one per method of the schema and named as there. Each takes
// the request and returns the reply; a call that ends without a reply throws RpcError.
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

    BoardStaticsInfo boardStatistic(const Num& request) const;
    StockBriefPage getTopicStock(const BoardPager& request) const;
    AllTopicInfo getAllTopicInfo(const Void& request) const;
};
