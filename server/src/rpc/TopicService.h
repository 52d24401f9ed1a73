#pragma once

#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/Sessions.h"

namespace pb = com::brindlecove::grpc::service;

class TopicService final : public pb::Topic::CallbackService
{
  public:
    TopicService(Game& game, Sessions& sessions) : m_game(game), m_sessions(sessions) {}

    grpc::ServerUnaryReactor* boardStatistic(grpc::CallbackServerContext* context, const pb::Num* request,
                                             pb::BoardStaticsInfo* reply) override;
    grpc::ServerUnaryReactor* getTopicStock(grpc::CallbackServerContext* context, const pb::BoardPager* request,
                                            pb::StockBriefPage* reply) override;
    grpc::ServerUnaryReactor* getAllTopicInfo(grpc::CallbackServerContext* context, const pb::Void* request,
                                              pb::AllTopicInfo* reply) override;

  private:
    Game& m_game;
    Sessions& m_sessions;
};
