#pragma once

#include "game/Game.h"
#include "market_ext.grpc.pb.h"
#include "rpc/Sessions.h"

class UploadGrants;

namespace ext = zishi::ext::v1;

// The extension beyond the game's protocol, on the same port and the same signed-in connections.
class MarketService final : public ext::Market::Service
{
  public:
    // Without grants (a server with no object store) uploadGrant answers UNIMPLEMENTED.
    MarketService(Game& game, Sessions& sessions, UploadGrants* grants = nullptr)
        : m_game(game), m_sessions(sessions), m_grants(grants)
    {
    }

    grpc::Status cancelOrder(grpc::ServerContext* context, const ext::OrderRef* request, ext::Result* reply) override;
    grpc::Status positions(grpc::ServerContext* context, const ext::Empty* request, ext::Positions* reply) override;
    grpc::Status candles(grpc::ServerContext* context, const ext::CandleRequest* request, ext::Candles* reply) override;
    grpc::Status assetHistory(grpc::ServerContext* context, const ext::HistoryRequest* request,
                              ext::AssetHistory* reply) override;
    grpc::Status uploadGrant(grpc::ServerContext* context, const ext::UploadGrantRequest* request,
                             ext::UploadGrant* reply) override;

    // The reply for a set of positions: average cost and profit as a player reads them.
    static void FillPositions(const std::vector<Game::Position>& positions, ext::Positions* out);

  private:
    Game& m_game;
    Sessions& m_sessions;
    UploadGrants* m_grants;
};
