/*
 * Answers the account calls of the gRPC API by passing them to the game. auth ties a connection to
 * an account through Sessions; the other methods look that account up again through AsCaller or
 * AsCallerAnswering and receive it as me. Commands return a game result code in the reply, while
 * queries have Views copy the game's data into the protobuf message. The account acting is thus
 * taken from the connection and not from a request field.
 */
#include "rpc/AccountService.h"

#include "ResultCode.h"
#include "rpc/Caller.h"
#include "rpc/Views.h"

// Resolves the token to a phone, signs that phone in to the game and binds the resulting account
// to the connection. Each step needs the one before it, and a failure in one of them leads to the
// same refusal.
grpc::Status AccountService::auth(grpc::ServerContext* context, const pb::Token* request, pb::Code* reply)
{
    const std::string connection = context->peer();
    // Taken before the token lookup: if this connection ends meanwhile and its id comes back for
    // another one, this sign-in must not land on the newcomer.
    const uint64_t generation = m_sessions.Generation(connection);
    auto phone = m_sessions.Resolve(request->token());
    // Without a phone the id becomes 0, which the test below treats like a refused sign-in, so
    // *phone is read there just when it exists.
    int32_t id = phone ? m_game.SignIn(*phone) : 0;
    if (id <= 0 || !m_sessions.Bind(connection, generation, id, request->token(), *phone)) {
        // A refused sign-in also ends whatever this connection was signed in as before.
        m_sessions.Unbind(connection, generation);
        // A refusal travels in the reply code while the gRPC status stays OK, so a client has to
        // check the code.
        reply->set_code(ResultCode::TargetNotFound);
        return grpc::Status::OK;
    }
    reply->set_code(ResultCode::Success);
    return grpc::Status::OK;
}

grpc::Status AccountService::getInfo(grpc::ServerContext* context, const pb::Void*, pb::AccountInfo* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) { Views::Fill(m_game.GetInfo(me), reply); });
}

grpc::Status AccountService::verifyReward(grpc::ServerContext* context, const pb::Void*, pb::Code* reply)
{
    // The outcome is a game result code; the gRPC status is OK for any signed-in caller.
    return AsCaller(m_sessions, context, [&](int32_t me) { reply->set_code(m_game.VerifyReward(me)); });
}

grpc::Status AccountService::doWatch(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) { reply->set_code(m_game.DoWatch(me, request->value())); });
}

grpc::Status AccountService::unWatch(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) { reply->set_code(m_game.UnWatch(me, request->value())); });
}

grpc::Status AccountService::myWatch(grpc::ServerContext* context, const pb::Pager* request, pb::StockBriefPage* reply)
{
    // Views::PageOf turns the request's Pager into the page the game expects; the other paged
    // lists do the same.
    return AsCaller(m_sessions, context,
                    [&](int32_t me) { Views::Fill(m_game.MyWatch(me, Views::PageOf(*request)), reply); });
}

grpc::Status AccountService::myHolding(grpc::ServerContext* context, const pb::Pager* request,
                                       pb::StockBriefPage* reply)
{
    return AsCaller(m_sessions, context,
                    [&](int32_t me) { Views::Fill(m_game.MyHolding(me, Views::PageOf(*request)), reply); });
}

grpc::Status AccountService::myClaim(grpc::ServerContext* context, const pb::Pager* request,
                                     pb::StockAttributePage* reply)
{
    return AsCaller(m_sessions, context,
                    [&](int32_t me) { Views::Fill(m_game.MyClaim(me, Views::PageOf(*request)), reply); });
}

grpc::Status AccountService::myBonus(grpc::ServerContext* context, const pb::Pager* request,
                                     pb::StockAttributePage* reply)
{
    return AsCaller(m_sessions, context,
                    [&](int32_t me) { Views::Fill(m_game.MyBonus(me, Views::PageOf(*request)), reply); });
}

grpc::Status AccountService::searchUser(grpc::ServerContext* context, const pb::Pager* request, pb::UserPage* reply)
{
    // The account goes unused because the search does not depend on who asks, but AsCaller still
    // demands a signed-in connection.
    return AsCaller(m_sessions, context, [&](int32_t) {
        Views::Fill(m_game.SearchUser(request->keyword(), Views::PageOf(*request)), reply);
    });
}

grpc::Status AccountService::getRanking(grpc::ServerContext* context, const pb::Pager* request, pb::UserPage* reply)
{
    // The ranking is likewise asked for without the caller's account, though signing in is still
    // required.
    return AsCaller(m_sessions, context,
                    [&](int32_t) { Views::Fill(m_game.GetRanking(Views::PageOf(*request)), reply); });
}

grpc::Status AccountService::follow(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) { reply->set_code(m_game.Follow(me, request->value())); });
}

grpc::Status AccountService::unFollow(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) { reply->set_code(m_game.UnFollow(me, request->value())); });
}

grpc::Status AccountService::myFollowee(grpc::ServerContext* context, const pb::Void*, pb::UserPage* reply)
{
    return AsCaller(m_sessions, context, [&](int32_t me) { Views::Fill(m_game.MyFollowee(me), reply); });
}

grpc::Status AccountService::myFollower(grpc::ServerContext* context, const pb::Void*, pb::Num* reply)
{
    // Replies with a single number, unlike myFollowee, which fills a page of users.
    return AsCaller(m_sessions, context, [&](int32_t me) { reply->set_value(m_game.MyFollower(me)); });
}

grpc::ServerUnaryReactor* AccountService::giveMoney(grpc::CallbackServerContext* context,
                                                    const pb::GiveMoneyInfo* request, pb::Code* reply)
{
    // The reactor is returned possibly before the transfer is decided. The answer function sets
    // the code and finishes the call, so it must run exactly once; gRPC keeps request and reply
    // alive until then.
    return AsCallerAnswering(m_sessions, context, reply, [&](int32_t me, auto answer) {
        m_game.GiveMoney(me, request->id(), request->amount(), std::move(answer));
    });
}

grpc::Status AccountService::getMessages(grpc::ServerContext* context, const pb::Num* request, pb::MessagePage* reply)
{
    return AsCaller(m_sessions, context,
                    [&](int32_t me) { Views::Fill(m_game.GetMessages(me, request->value()), reply); });
}

grpc::Status AccountService::getUser(grpc::ServerContext* context, const pb::Num* request, pb::UserDetailInfo* reply)
{
    // This body returns a status itself, so AsCaller passes that on instead of answering OK.
    return AsCaller(m_sessions, context, [&](int32_t me) {
        auto user = m_game.GetUser(me, request->value());
        // An unknown player becomes a NOT_FOUND status, as UserDetailInfo is filled just for a
        // user that exists.
        if (!user)
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such player");
        Views::Fill(*user, reply);
        return grpc::Status::OK;
    });
}
