#include "rpc/TopicService.h"

#include "rpc/Caller.h"
#include "rpc/Views.h"

grpc::ServerUnaryReactor* TopicService::boardStatistic(grpc::CallbackServerContext* context, const pb::Num* request,
                                                       pb::BoardStaticsInfo* reply)
{
    return Query(m_sessions, context, [&](int32_t) { Views::Fill(m_game.BoardStatistic(request->value()), reply); });
}

grpc::ServerUnaryReactor* TopicService::getTopicStock(grpc::CallbackServerContext* context,
                                                      const pb::BoardPager* request, pb::StockBriefPage* reply)
{
    return Query(m_sessions, context, [&](int32_t) {
        Views::Fill(m_game.GetTopicStock(request->board(), request->topic(), Views::PageOf(request->pager())), reply);
    });
}

grpc::ServerUnaryReactor* TopicService::getAllTopicInfo(grpc::CallbackServerContext* context, const pb::Void*,
                                                        pb::AllTopicInfo* reply)
{
    return Query(m_sessions, context, [&](int32_t) { Views::Fill(m_game.GetAllTopicInfo(), reply); });
}
