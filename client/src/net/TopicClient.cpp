/*
 * Forwards the calls of service Topic to RpcClientCall::Invoke, which keeps its own reference to
 * the stubs until the call returns, so a shutdown on the watcher thread cannot free the stub in
 * use.
 */
#include "net/TopicClient.h"

#include "net/RpcClientCall.h"

TopicClient::BoardStaticsInfo TopicClient::boardStatistic(const Num& request) const
{
    return RpcClientCall::Invoke<BoardStaticsInfo>(
        m_Channel.get(), "/com.brindlecove.grpc.service.Topic/boardStatistic", &RpcChannel::Stubs::topic,
        &com::brindlecove::grpc::service::Topic::Stub::boardStatistic, request);
}

// Replies with the same StockBriefPage message as StockClient::searchStock, but must go through
// the topic stub, since the method belongs to Topic::Stub.
TopicClient::StockBriefPage TopicClient::getTopicStock(const BoardPager& request) const
{
    return RpcClientCall::Invoke<StockBriefPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Topic/getTopicStock",
                                                 &RpcChannel::Stubs::topic,
                                                 &com::brindlecove::grpc::service::Topic::Stub::getTopicStock, request);
}

TopicClient::AllTopicInfo TopicClient::getAllTopicInfo(const Void& request) const
{
    return RpcClientCall::Invoke<AllTopicInfo>(m_Channel.get(), "/com.brindlecove.grpc.service.Topic/getAllTopicInfo",
                                               &RpcChannel::Stubs::topic,
                                               &com::brindlecove::grpc::service::Topic::Stub::getAllTopicInfo, request);
}
