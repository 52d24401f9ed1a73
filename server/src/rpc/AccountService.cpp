#include "rpc/AccountService.h"

#include "game/ResultCode.h"
#include "rpc/Caller.h"

grpc::Status AccountService::auth(grpc::ServerContext* context, const pb::Token* request, pb::Code* reply)
{
    const std::string peer = context->peer();
    auto phone = m_sessions.Resolve(request->token());
    int32_t id = phone ? m_game.SignIn(*phone) : 0;
    if (id <= 0) {
        // A refused sign-in also ends whatever this connection was signed in as before.
        m_sessions.Unbind(peer);
        reply->set_code(ResultCode::TargetNotFound);
        return grpc::Status::OK;
    }
    m_sessions.Bind(peer, id, request->token(), *phone);
    reply->set_code(ResultCode::Success);
    return grpc::Status::OK;
}

grpc::Status AccountService::getInfo(grpc::ServerContext* context, const pb::Void*, pb::AccountInfo* reply)
{
    ZISHI_CALLER(me);
    m_game.GetInfo(me, reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::verifyReward(grpc::ServerContext* context, const pb::Void*, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.VerifyReward(me));
    return grpc::Status::OK;
}

grpc::Status AccountService::doWatch(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.DoWatch(me, request->value()));
    return grpc::Status::OK;
}

grpc::Status AccountService::unWatch(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.UnWatch(me, request->value()));
    return grpc::Status::OK;
}

grpc::Status AccountService::myWatch(grpc::ServerContext* context, const pb::Pager* request, pb::StockBriefPage* reply)
{
    ZISHI_CALLER(me);
    m_game.MyWatch(me, *request, reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::myHolding(grpc::ServerContext* context, const pb::Pager* request,
                                       pb::StockBriefPage* reply)
{
    ZISHI_CALLER(me);
    m_game.MyHolding(me, *request, reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::myClaim(grpc::ServerContext* context, const pb::Pager* request,
                                     pb::StockAttributePage* reply)
{
    ZISHI_CALLER(me);
    m_game.MyClaim(me, *request, reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::myBonus(grpc::ServerContext* context, const pb::Pager* request,
                                     pb::StockAttributePage* reply)
{
    ZISHI_CALLER(me);
    m_game.MyBonus(me, *request, reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::searchUser(grpc::ServerContext* context, const pb::Pager* request, pb::UserPage* reply)
{
    ZISHI_CALLER(me);
    (void)me;
    m_game.SearchUser(*request, reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::getRanking(grpc::ServerContext* context, const pb::Pager* request, pb::UserPage* reply)
{
    ZISHI_CALLER(me);
    (void)me;
    m_game.GetRanking(*request, reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::follow(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.Follow(me, request->value()));
    return grpc::Status::OK;
}

grpc::Status AccountService::unFollow(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.UnFollow(me, request->value()));
    return grpc::Status::OK;
}

grpc::Status AccountService::myFollowee(grpc::ServerContext* context, const pb::Void*, pb::UserPage* reply)
{
    ZISHI_CALLER(me);
    m_game.MyFollowee(me, reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::myFollower(grpc::ServerContext* context, const pb::Void*, pb::Num* reply)
{
    ZISHI_CALLER(me);
    reply->set_value(m_game.MyFollower(me));
    return grpc::Status::OK;
}

grpc::Status AccountService::giveMoney(grpc::ServerContext* context, const pb::GiveMoneyInfo* request, pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.GiveMoney(me, request->id(), request->amount()));
    return grpc::Status::OK;
}

grpc::Status AccountService::getMessages(grpc::ServerContext* context, const pb::Num* request, pb::MessagePage* reply)
{
    ZISHI_CALLER(me);
    m_game.GetMessages(me, request->value(), reply);
    return grpc::Status::OK;
}

grpc::Status AccountService::getUser(grpc::ServerContext* context, const pb::Num* request, pb::UserDetailInfo* reply)
{
    ZISHI_CALLER(me);
    if (!m_game.GetUser(me, request->value(), reply))
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such player");
    return grpc::Status::OK;
}
