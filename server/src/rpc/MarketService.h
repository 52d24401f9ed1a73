#pragma once

#include <mutex>
#include <string>
#include <unordered_set>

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
    grpc::ServerBidiReactor<ext::Screen, ext::Update>* live(grpc::CallbackServerContext* context) override;
    grpc::ServerUnaryReactor* rankings(grpc::CallbackServerContext* context, const ext::RankingRequest* request,
                                       ext::Rankings* reply) override;

    grpc::ServerUnaryReactor* overview(grpc::CallbackServerContext* context, const ext::Empty* request,
                                       ext::Overview* reply) override;
    static void FillOverview(const Boards::Overview& overview, ext::Overview* out);

    // The reply for a ranking as the game gives it.
    static void FillRankings(const Results::Rankings& rankings, ext::Rankings* out);
    grpc::ServerUnaryReactor* inbox(grpc::CallbackServerContext* context, const ext::InboxRequest* request,
                                    ext::Inbox* reply) override;
    grpc::ServerUnaryReactor* uploadGrant(grpc::CallbackServerContext* context, const ext::UploadGrantRequest* request,
                                          ext::UploadGrant* reply) override;

    // The reply for a set of positions: average cost and profit as a player reads them.
    static void FillPositions(const std::vector<Game::Position>& positions, ext::Positions* out);
    static void FillPosition(const Game::Position& p, ext::Position* out);
    // A word's candles, each with the moment its game day began.
    static void FillCandles(const std::vector<Model::Candle>& candles, const GameClock& clock, ext::Candles* out);

  private:
    Game& m_game;
    Sessions& m_sessions;
    std::mutex m_liveMutex;
    std::unordered_set<std::string> m_live; // connections with a live stream
    UploadGrants* m_grants;
};
