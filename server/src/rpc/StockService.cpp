#include "rpc/StockService.h"

#include "rpc/Caller.h"
#include "rpc/Views.h"

grpc::ServerUnaryReactor* StockService::getStock(grpc::CallbackServerContext* context, const pb::Num* request,
                                                 pb::StockDetail* reply)
{
    return Query(m_sessions, context, [&](int32_t me) {
        auto word = m_game.GetStock(me, request->value());
        if (!word)
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such word");
        Views::Fill(*word, reply);
        return grpc::Status::OK;
    });
}

grpc::ServerUnaryReactor* StockService::getStockTopic(grpc::CallbackServerContext* context, const pb::Void*, pb::Void*)
{
    return Query(m_sessions, context, [](int32_t) {});
}

grpc::ServerUnaryReactor* StockService::searchStock(grpc::CallbackServerContext* context, const pb::Pager* request,
                                                    pb::StockBriefPage* reply)
{
    return Query(m_sessions, context,
                 [&](int32_t) { Views::Fill(m_game.SearchStock(request->keyword(), Views::PageOf(*request)), reply); });
}

grpc::ServerUnaryReactor* StockService::createStock(grpc::CallbackServerContext* context,
                                                    const pb::SetStockForm* request, pb::Code* reply)
{
    return Command(m_sessions, context, reply, [&](int32_t me, auto answer) {
        m_game.CreateStock(me, Views::WordOf(*request), std::move(answer));
    });
}

grpc::ServerUnaryReactor* StockService::editStock(grpc::CallbackServerContext* context, const pb::SetStockForm* request,
                                                  pb::Code* reply)
{
    return Command(m_sessions, context, reply,
                   [&](int32_t me, auto answer) { m_game.EditStock(me, Views::WordOf(*request), std::move(answer)); });
}

grpc::ServerUnaryReactor* StockService::claimStock(grpc::CallbackServerContext* context,
                                                   const pb::CreateClaimForm* request, pb::Code* reply)
{
    return Command(m_sessions, context, reply, [&](int32_t me, auto answer) {
        m_game.ClaimStock(me, Views::ClaimOf(*request), std::move(answer));
    });
}
