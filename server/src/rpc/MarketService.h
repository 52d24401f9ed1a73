#pragma once

#include "game/Game.h"
#include "market_ext.grpc.pb.h"
#include "rpc/Sessions.h"

class UploadGrants;

namespace ext = zishi::ext::v1;

// The extension beyond the game's protocol, on the same port and the same signed-in connections.
class MarketService final : public ext::Market::CallbackService
{
  public:
    // Without grants (a server with no object store) uploadGrant answers UNIMPLEMENTED.
    MarketService(Game& game, Sessions& sessions, UploadGrants* grants = nullptr)
        : m_game(game), m_sessions(sessions), m_grants(grants)
    {
    }

    grpc::ServerUnaryReactor* cancelOrder(grpc::CallbackServerContext* context, const ext::OrderRef* request,
                                          ext::Result* reply) override;
    grpc::ServerUnaryReactor* positions(grpc::CallbackServerContext* context, const ext::Empty* request,
                                        ext::Positions* reply) override;
    grpc::ServerUnaryReactor* dayClock(grpc::CallbackServerContext* context, const ext::Empty* request,
                                       ext::DayClock* reply) override;
    grpc::ServerUnaryReactor* orderDetails(grpc::CallbackServerContext* context, const ext::OrderListRequest* request,
                                           ext::OrderDetails* reply) override;
    grpc::ServerUnaryReactor* candles(grpc::CallbackServerContext* context, const ext::CandleRequest* request,
                                      ext::Candles* reply) override;
    grpc::ServerUnaryReactor* assetHistory(grpc::CallbackServerContext* context, const ext::HistoryRequest* request,
                                           ext::AssetHistory* reply) override;
    grpc::ServerUnaryReactor* inbox(grpc::CallbackServerContext* context, const ext::InboxRequest* request,
                                    ext::Inbox* reply) override;
    grpc::ServerUnaryReactor* uploadGrant(grpc::CallbackServerContext* context, const ext::UploadGrantRequest* request,
                                          ext::UploadGrant* reply) override;

    // The reply for a set of positions: average cost and profit as a player reads them.
    static void FillPositions(const std::vector<Game::Position>& positions, ext::Positions* out);
    // A word's candles, each with the moment its game day began.
    static void FillCandles(const std::vector<Model::Candle>& candles, const GameClock& clock, ext::Candles* out);

  private:
    Game& m_game;
    Sessions& m_sessions;
    UploadGrants* m_grants;
};
