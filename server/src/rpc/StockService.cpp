#include "rpc/StockService.h"

#include "rpc/Caller.h"

grpc::Status StockService::getStock(grpc::ServerContext* context, const pb::Num* request, pb::StockDetail* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) {
        if (!m_game.GetStock(me, request->value(), reply))
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such word");
        return grpc::Status::OK;
    });
}

grpc::Status StockService::getStockTopic(grpc::ServerContext* context, const pb::Void*, pb::Void*)
{
    return AsCaller(m_sessions, context, [](int32_t) {});
}

grpc::Status StockService::searchStock(grpc::ServerContext* context, const pb::Pager* request,
                                       pb::StockBriefPage* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t) { m_game.SearchStock(*request, reply); });
}

grpc::Status StockService::createStock(grpc::ServerContext* context, const pb::SetStockForm* request, pb::Code* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) { reply->set_code(m_game.CreateStock(me, *request)); });
}

grpc::Status StockService::editStock(grpc::ServerContext* context, const pb::SetStockForm* request, pb::Code* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) { reply->set_code(m_game.EditStock(me, *request)); });
}

grpc::ServerUnaryReactor* StockService::claimStock(grpc::CallbackServerContext* context,
                                                   const pb::CreateClaimForm* request, pb::Code* reply)
{
    return AsCallerAnswering(m_sessions, context, reply,
                             [&](int32_t me, auto answer) { m_game.ClaimStock(me, *request, std::move(answer)); });
}
