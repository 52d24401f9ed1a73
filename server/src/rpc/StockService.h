/*
 * Declares the gRPC handlers for stock requests, which work on one Game and one Sessions shared by
 * all calls. Every method but claimStock is a synchronous handler and must have its reply filled
 * by the time it returns. claimStock returns a reactor instead, so its reply can be finished after
 * the method itself has returned.
 */
#pragma once

#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/Sessions.h"

namespace pb = com::brindlecove::grpc::service;

// claimStock is on gRPC's callback API, answered when its commit lands.
class StockService final : public pb::Stock::WithCallbackMethod_claimStock<pb::Stock::Service>
{
  public:
    StockService(Game& game, Sessions& sessions) : m_game(game), m_sessions(sessions) {}

    grpc::Status getStock(grpc::ServerContext* context, const pb::Num* request, pb::StockDetail* reply) override;
    grpc::Status getStockTopic(grpc::ServerContext* context, const pb::Void* request, pb::Void* reply) override;
    grpc::Status searchStock(grpc::ServerContext* context, const pb::Pager* request,
                             pb::StockBriefPage* reply) override;
    grpc::Status createStock(grpc::ServerContext* context, const pb::SetStockForm* request, pb::Code* reply) override;
    grpc::Status editStock(grpc::ServerContext* context, const pb::SetStockForm* request, pb::Code* reply) override;
    grpc::ServerUnaryReactor* claimStock(grpc::CallbackServerContext* context, const pb::CreateClaimForm* request,
                                         pb::Code* reply) override;

  private:
    // Held by reference, so the Game and the Sessions must outlive the service.
    Game& m_game;
    Sessions& m_sessions;
};
