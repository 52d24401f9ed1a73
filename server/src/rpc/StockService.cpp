/*
 * Serves the word calls by handing them to Game with the caller's account id where it is needed.
 * Four of the calls answer before they return; claimStock passes its answer on to Game instead.
 * Views does the translation in both directions, so no game rule is decided here.
 */
#include "rpc/StockService.h"

#include "rpc/Caller.h"
#include "rpc/Views.h"

grpc::Status StockService::getStock(grpc::ServerContext* context, const pb::Num* request, pb::StockDetail* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) {
        auto word = m_game.GetStock(me, request->value());
        // A missing word becomes a gRPC error, so this lambda returns a Status on both paths,
        // while the others return nothing and leave the status to AsCaller.
        if (!word)
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such word");
        Views::Fill(*word, reply);
        return grpc::Status::OK;
    });
}

grpc::Status StockService::getStockTopic(grpc::ServerContext* context, const pb::Void*, pb::Void*)
{
    // Still goes through AsCaller, though there is nothing to read or fill in.
    return AsCaller(m_sessions, context, [](int32_t) {});
}

grpc::Status StockService::searchStock(grpc::ServerContext* context, const pb::Pager* request,
                                       pb::StockBriefPage* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t) {
        Views::Fill(m_game.SearchStock(request->keyword(), Views::PageOf(*request)), reply);
    });
}

grpc::Status StockService::createStock(grpc::ServerContext* context, const pb::SetStockForm* request, pb::Code* reply)
{
    // Game's result code travels in the reply, so a refusal by the game is not a gRPC error.
    return AsCaller(m_sessions, context,
                    [&](int32_t me) { reply->set_code(m_game.CreateStock(me, Views::WordOf(*request))); });
}

grpc::Status StockService::editStock(grpc::ServerContext* context, const pb::SetStockForm* request, pb::Code* reply)
{
    return AsCaller(m_sessions, context,
                    [&](int32_t me) { reply->set_code(m_game.EditStock(me, Views::WordOf(*request))); });
}

grpc::ServerUnaryReactor* StockService::claimStock(grpc::CallbackServerContext* context,
                                                   const pb::CreateClaimForm* request, pb::Code* reply)
{
    return AsCallerAnswering(m_sessions, context, reply, [&](int32_t me, auto answer) {
        // The form is converted before Game takes over, so Game is not handed the request message
        // itself.
        m_game.ClaimStock(me, Views::ClaimOf(*request), std::move(answer));
    });
}
