#pragma once

#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/Sessions.h"

namespace pb = com::brindlecove::grpc::service;

// claimStock is on gRPC's callback API, answered when its commit lands.
class StockService final : public pb::Stock::CallbackService
{
  public:
    StockService(Game& game, Sessions& sessions) : m_game(game), m_sessions(sessions) {}

    grpc::ServerUnaryReactor* getStock(grpc::CallbackServerContext* context, const pb::Num* request,
                                       pb::StockDetail* reply) override;
    grpc::ServerUnaryReactor* getStockTopic(grpc::CallbackServerContext* context, const pb::Void* request,
                                            pb::Void* reply) override;
    grpc::ServerUnaryReactor* searchStock(grpc::CallbackServerContext* context, const pb::Pager* request,
                                          pb::StockBriefPage* reply) override;
    grpc::ServerUnaryReactor* createStock(grpc::CallbackServerContext* context, const pb::SetStockForm* request,
                                          pb::Code* reply) override;
    grpc::ServerUnaryReactor* editStock(grpc::CallbackServerContext* context, const pb::SetStockForm* request,
                                        pb::Code* reply) override;
    grpc::ServerUnaryReactor* claimStock(grpc::CallbackServerContext* context, const pb::CreateClaimForm* request,
                                         pb::Code* reply) override;

  private:
    // Held by reference, so the Game and the Sessions must outlive the service.
    Game& m_game;
    Sessions& m_sessions;
};
