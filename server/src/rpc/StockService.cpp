#include "rpc/StockService.h"

#include "rpc/Caller.h"

grpc::Status StockService::getStock(grpc::ServerContext* context, const pb::Num* request, pb::StockDetail* reply)
{
    ZISHI_CALLER(me);
    if (!m_game.GetStock(me, request->value(), reply))
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such word");
    return grpc::Status::OK;
}

grpc::Status StockService::getStockTopic(grpc::ServerContext* context, const pb::Void*, pb::Void*)
{
    ZISHI_CALLER(me);
    (void)me;
    return grpc::Status::OK;
}

grpc::Status StockService::searchStock(grpc::ServerContext* context, const pb::Pager* request,
                                       pb::StockBriefPage* reply)
{
    ZISHI_CALLER(me);
    (void)me;
    m_game.SearchStock(*request, reply);
    return grpc::Status::OK;
}

grpc::Status StockService::createStock(grpc::ServerContext* context, const pb::SetStockForm* request, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.CreateStock(me, *request));
    return grpc::Status::OK;
}

grpc::Status StockService::editStock(grpc::ServerContext* context, const pb::SetStockForm* request, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.EditStock(me, *request));
    return grpc::Status::OK;
}

grpc::Status StockService::claimStock(grpc::ServerContext* context, const pb::CreateClaimForm* request, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.ClaimStock(me, *request));
    return grpc::Status::OK;
}
