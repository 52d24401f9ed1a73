#include "rpc/TopicService.h"

#include "rpc/Caller.h"

grpc::Status TopicService::boardStatistic(grpc::ServerContext* context, const pb::Num* request,
                                          pb::BoardStaticsInfo* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t) { m_game.BoardStatistic(request->value(), reply); });
}

grpc::Status TopicService::getTopicStock(grpc::ServerContext* context, const pb::BoardPager* request,
                                         pb::StockBriefPage* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t) { m_game.GetTopicStock(*request, reply); });
}

grpc::Status TopicService::getAllTopicInfo(grpc::ServerContext* context, const pb::Void*, pb::AllTopicInfo* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t) { m_game.GetAllTopicInfo(reply); });
}
