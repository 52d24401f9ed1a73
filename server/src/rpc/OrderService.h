#pragma once

#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/Sessions.h"

namespace pb = com::brindlecove::grpc::service;

// createOrder is on gRPC's callback API: its reply goes out when its commit lands, with no thread
// parked until then. The lists stay synchronous.
class OrderService final : public pb::Order::CallbackService
{
  public:
    OrderService(Game& game, Sessions& sessions) : m_game(game), m_sessions(sessions) {}

    grpc::ServerUnaryReactor* listStockOrder(grpc::CallbackServerContext* context, const pb::StockOrderPager* request,
                                             pb::OrderPage* reply) override;
    grpc::ServerUnaryReactor* listOrder(grpc::CallbackServerContext* context, const pb::Pager* request,
                                        pb::OrderPage* reply) override;
    grpc::ServerUnaryReactor* createOrder(grpc::CallbackServerContext* context, const pb::CreateOrderForm* request,
                                          pb::Code* reply) override;

  private:
    Game& m_game;
    Sessions& m_sessions;
};
