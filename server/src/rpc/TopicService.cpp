#include "rpc/TopicService.h"

#include "rpc/Caller.h"

grpc::Status TopicService::boardStatistic(grpc::ServerContext* context, const pb::Num* request,
                                          pb::BoardStaticsInfo* reply)
{
    ZISHI_CALLER(me);
    (void)me;
    m_game.BoardStatistic(request->value(), reply);
    return grpc::Status::OK;
}

grpc::Status TopicService::getTopicStock(grpc::ServerContext* context, const pb::BoardPager* request,
                                         pb::StockBriefPage* reply)
{
    ZISHI_CALLER(me);
    (void)me;
    m_game.GetTopicStock(*request, reply);
    return grpc::Status::OK;
}

grpc::Status TopicService::getAllTopicInfo(grpc::ServerContext* context, const pb::Void*, pb::AllTopicInfo* reply)
{
    ZISHI_CALLER(me);
    (void)me;
    m_game.GetAllTopicInfo(reply);
    return grpc::Status::OK;
}
