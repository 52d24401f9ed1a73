#include "rpc/AccountService.h"

#include "ResultCode.h"
#include "rpc/Caller.h"
#include "rpc/Views.h"

grpc::ServerUnaryReactor* AccountService::auth(grpc::CallbackServerContext* context, const pb::Token* request,
                                               pb::Code* reply)
{
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    std::string connection = context->peer();
    // Taken before the token lookup: if this connection ends meanwhile and its id comes back for
    // another one, this sign-in must not land on the newcomer.
    const uint64_t generation = m_sessions.Generation(connection);
    auto phone = m_sessions.Resolve(request->token());
    auto answer = [this, reactor, reply, connection = std::move(connection), generation, token = request->token(),
                   phone](int32_t id) {
        if (id <= 0 || !m_sessions.Bind(connection, generation, id, token, *phone)) {
            // A refused sign-in also ends whatever this connection was signed in as before.
            m_sessions.Unbind(connection, generation);
            reply->set_code(ResultCode::TargetNotFound);
        } else {
            reply->set_code(ResultCode::Success);
        }
        reactor->Finish(grpc::Status::OK);
    };
    if (!phone)
        answer(0);
    else
        // The account may be created now: answered once that is committed.
        m_game.SignIn(*phone, std::move(answer));
    return reactor;
}

grpc::ServerUnaryReactor* AccountService::getInfo(grpc::CallbackServerContext* context, const pb::Void*,
                                                  pb::AccountInfo* reply)
{
    return Query(m_sessions, context, [&](int32_t me) { Views::Fill(m_game.GetInfo(me), reply); });
}

grpc::ServerUnaryReactor* AccountService::verifyReward(grpc::CallbackServerContext* context, const pb::Void*,
                                                       pb::Code* reply)
{
    return Command(m_sessions, context, reply,
                   [&](int32_t me, auto answer) { m_game.VerifyReward(me, std::move(answer)); });
}

grpc::ServerUnaryReactor* AccountService::doWatch(grpc::CallbackServerContext* context, const pb::Num* request,
                                                  pb::Code* reply)
{
    return Command(m_sessions, context, reply,
                   [&](int32_t me, auto answer) { m_game.DoWatch(me, request->value(), std::move(answer)); });
}

grpc::ServerUnaryReactor* AccountService::unWatch(grpc::CallbackServerContext* context, const pb::Num* request,
                                                  pb::Code* reply)
{
    return Command(m_sessions, context, reply,
                   [&](int32_t me, auto answer) { m_game.UnWatch(me, request->value(), std::move(answer)); });
}

grpc::ServerUnaryReactor* AccountService::myWatch(grpc::CallbackServerContext* context, const pb::Pager* request,
                                                  pb::StockBriefPage* reply)
{
    return Query(m_sessions, context,
                 [&](int32_t me) { Views::Fill(m_game.MyWatch(me, Views::PageOf(*request)), reply); });
}

grpc::ServerUnaryReactor* AccountService::myHolding(grpc::CallbackServerContext* context, const pb::Pager* request,
                                                    pb::StockBriefPage* reply)
{
    return Query(m_sessions, context,
                 [&](int32_t me) { Views::Fill(m_game.MyHolding(me, Views::PageOf(*request)), reply); });
}

grpc::ServerUnaryReactor* AccountService::myClaim(grpc::CallbackServerContext* context, const pb::Pager* request,
                                                  pb::StockAttributePage* reply)
{
    return Query(m_sessions, context,
                 [&](int32_t me) { Views::Fill(m_game.MyClaim(me, Views::PageOf(*request)), reply); });
}

grpc::ServerUnaryReactor* AccountService::myBonus(grpc::CallbackServerContext* context, const pb::Pager* request,
                                                  pb::StockAttributePage* reply)
{
    return Query(m_sessions, context,
                 [&](int32_t me) { Views::Fill(m_game.MyBonus(me, Views::PageOf(*request)), reply); });
}

grpc::ServerUnaryReactor* AccountService::searchUser(grpc::CallbackServerContext* context, const pb::Pager* request,
                                                     pb::UserPage* reply)
{
    return Query(m_sessions, context,
                 [&](int32_t) { Views::Fill(m_game.SearchUser(request->keyword(), Views::PageOf(*request)), reply); });
}

grpc::ServerUnaryReactor* AccountService::getRanking(grpc::CallbackServerContext* context, const pb::Pager* request,
                                                     pb::UserPage* reply)
{
    return Query(m_sessions, context, [&](int32_t) { Views::Fill(m_game.GetRanking(Views::PageOf(*request)), reply); });
}

grpc::ServerUnaryReactor* AccountService::follow(grpc::CallbackServerContext* context, const pb::Num* request,
                                                 pb::Code* reply)
{
    return Command(m_sessions, context, reply,
                   [&](int32_t me, auto answer) { m_game.Follow(me, request->value(), std::move(answer)); });
}

grpc::ServerUnaryReactor* AccountService::unFollow(grpc::CallbackServerContext* context, const pb::Num* request,
                                                   pb::Code* reply)
{
    return Command(m_sessions, context, reply,
                   [&](int32_t me, auto answer) { m_game.UnFollow(me, request->value(), std::move(answer)); });
}

grpc::ServerUnaryReactor* AccountService::myFollowee(grpc::CallbackServerContext* context, const pb::Void*,
                                                     pb::UserPage* reply)
{
    return Query(m_sessions, context, [&](int32_t me) { Views::Fill(m_game.MyFollowee(me), reply); });
}

grpc::ServerUnaryReactor* AccountService::myFollower(grpc::CallbackServerContext* context, const pb::Void*,
                                                     pb::Num* reply)
{
    return Query(m_sessions, context, [&](int32_t me) { reply->set_value(m_game.MyFollower(me)); });
}

grpc::ServerUnaryReactor* AccountService::giveMoney(grpc::CallbackServerContext* context,
                                                    const pb::GiveMoneyInfo* request, pb::Code* reply)
{
    return Command(m_sessions, context, reply, [&](int32_t me, auto answer) {
        m_game.GiveMoney(me, request->id(), request->amount(), std::move(answer));
    });
}

grpc::ServerUnaryReactor* AccountService::getMessages(grpc::CallbackServerContext* context, const pb::Num* request,
                                                      pb::MessagePage* reply)
{
    return Query(m_sessions, context,
                 [&](int32_t me) { Views::Fill(m_game.GetMessages(me, request->value()), reply); });
}

grpc::ServerUnaryReactor* AccountService::getUser(grpc::CallbackServerContext* context, const pb::Num* request,
                                                  pb::UserDetailInfo* reply)
{
    return Query(m_sessions, context, [&](int32_t me) {
        auto user = m_game.GetUser(me, request->value());
        if (!user)
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such player");
        Views::Fill(*user, reply);
        return grpc::Status::OK;
    });
}
