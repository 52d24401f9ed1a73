/*
 * Answers the topic requests. Each handler gives AsCaller the sessions, the call's context and a
 * lambda; the lambda asks the game for a plain result and has Views::Fill copy it into the reply.
 * The status sent back is the one AsCaller returns.
 */
#include "rpc/TopicService.h"

#include "rpc/Caller.h"
#include "rpc/Views.h"

grpc::Status TopicService::boardStatistic(grpc::ServerContext* context, const pb::Num* request,
                                          pb::BoardStaticsInfo* reply)
{
    // The lambda's int32_t goes unused: nothing about the caller is passed to the game.
    return AsCaller(m_sessions, context, [&](int32_t) { Views::Fill(m_game.BoardStatistic(request->value()), reply); });
}

grpc::Status TopicService::getTopicStock(grpc::ServerContext* context, const pb::BoardPager* request,
                                         pb::StockBriefPage* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t) {
        Views::Fill(m_game.GetTopicStock(request->board(), request->topic(), Views::PageOf(request->pager())), reply);
    });
}

grpc::Status TopicService::getAllTopicInfo(grpc::ServerContext* context, const pb::Void*, pb::AllTopicInfo* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t) { Views::Fill(m_game.GetAllTopicInfo(), reply); });
}
