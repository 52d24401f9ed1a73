/*
 * Declares the gRPC service for a player's own account: sign-in, watch list, holdings, follows,
 * messages and money transfers. It keeps no state of its own beyond references to the game and the
 * sessions, so handlers that gRPC runs in parallel share nothing else here. A client calls auth
 * first on its connection, and later calls on that connection act for the account bound there.
 */
#pragma once

#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/Sessions.h"

namespace pb = com::brindlecove::grpc::service;

// giveMoney is on gRPC's callback API, answered when its commit lands.
class AccountService final : public pb::Account::WithCallbackMethod_giveMoney<pb::Account::Service>
{
  public:
    // Both objects are held by reference and must outlive the service.
    AccountService(Game& game, Sessions& sessions) : m_game(game), m_sessions(sessions) {}

    // The one method that works without a bound connection, since it creates the binding.
    grpc::Status auth(grpc::ServerContext* context, const pb::Token* request, pb::Code* reply) override;
    grpc::Status getInfo(grpc::ServerContext* context, const pb::Void* request, pb::AccountInfo* reply) override;
    grpc::Status verifyReward(grpc::ServerContext* context, const pb::Void* request, pb::Code* reply) override;
    grpc::Status doWatch(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply) override;
    grpc::Status unWatch(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply) override;
    grpc::Status myWatch(grpc::ServerContext* context, const pb::Pager* request, pb::StockBriefPage* reply) override;
    grpc::Status myHolding(grpc::ServerContext* context, const pb::Pager* request, pb::StockBriefPage* reply) override;
    grpc::Status myClaim(grpc::ServerContext* context, const pb::Pager* request,
                         pb::StockAttributePage* reply) override;
    grpc::Status myBonus(grpc::ServerContext* context, const pb::Pager* request,
                         pb::StockAttributePage* reply) override;
    grpc::Status searchUser(grpc::ServerContext* context, const pb::Pager* request, pb::UserPage* reply) override;
    grpc::Status getRanking(grpc::ServerContext* context, const pb::Pager* request, pb::UserPage* reply) override;
    grpc::Status follow(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply) override;
    grpc::Status unFollow(grpc::ServerContext* context, const pb::Num* request, pb::Code* reply) override;
    grpc::Status myFollowee(grpc::ServerContext* context, const pb::Void* request, pb::UserPage* reply) override;
    grpc::Status myFollower(grpc::ServerContext* context, const pb::Void* request, pb::Num* reply) override;
    // The callback base class changes this signature: it takes a CallbackServerContext and returns
    // a reactor, so no gRPC thread is held while the transfer is being committed.
    grpc::ServerUnaryReactor* giveMoney(grpc::CallbackServerContext* context, const pb::GiveMoneyInfo* request,
                                        pb::Code* reply) override;
    grpc::Status getMessages(grpc::ServerContext* context, const pb::Num* request, pb::MessagePage* reply) override;
    grpc::Status getUser(grpc::ServerContext* context, const pb::Num* request, pb::UserDetailInfo* reply) override;

  private:
    // Calls reach the game from several gRPC threads at once.
    Game& m_game;
    Sessions& m_sessions;
};
