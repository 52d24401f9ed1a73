#include "net/TopicClient.h"

#include "net/RpcClientCall.h"

QCoro::Task<TopicClient::BoardStaticsInfo> TopicClient::boardStatistic(const Num& request) const
{
    return RpcClientCall::Invoke<BoardStaticsInfo>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Topic/boardStatistic", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.topic->PrepareAsyncboardStatistic(call...); });
}

QCoro::Task<TopicClient::StockBriefPage> TopicClient::getTopicStock(const BoardPager& request) const
{
    return RpcClientCall::Invoke<StockBriefPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Topic/getTopicStock", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.topic->PrepareAsyncgetTopicStock(call...); });
}

QCoro::Task<TopicClient::AllTopicInfo> TopicClient::getAllTopicInfo(const Void& request) const
{
    return RpcClientCall::Invoke<AllTopicInfo>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Topic/getAllTopicInfo", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.topic->PrepareAsyncgetAllTopicInfo(call...); });
}
