#pragma once

#include "game/Game.h"
#include "main.grpc.pb.h"
#include "rpc/Sessions.h"

namespace pb = com::brindlecove::grpc::service;

// giveMoney is on gRPC's callback API, answered when its commit lands.
class AccountService final : public pb::Account::CallbackService
{
  public:
    // Both objects are held by reference and must outlive the service.
    AccountService(Game& game, Sessions& sessions) : m_game(game), m_sessions(sessions) {}

    grpc::ServerUnaryReactor* auth(grpc::CallbackServerContext* context, const pb::Token* request,
                                   pb::Code* reply) override;
    grpc::ServerUnaryReactor* getInfo(grpc::CallbackServerContext* context, const pb::Void* request,
                                      pb::AccountInfo* reply) override;
    grpc::ServerUnaryReactor* verifyReward(grpc::CallbackServerContext* context, const pb::Void* request,
                                           pb::Code* reply) override;
    grpc::ServerUnaryReactor* doWatch(grpc::CallbackServerContext* context, const pb::Num* request,
                                      pb::Code* reply) override;
    grpc::ServerUnaryReactor* unWatch(grpc::CallbackServerContext* context, const pb::Num* request,
                                      pb::Code* reply) override;
    grpc::ServerUnaryReactor* myWatch(grpc::CallbackServerContext* context, const pb::Pager* request,
                                      pb::StockBriefPage* reply) override;
    grpc::ServerUnaryReactor* myHolding(grpc::CallbackServerContext* context, const pb::Pager* request,
                                        pb::StockBriefPage* reply) override;
    grpc::ServerUnaryReactor* myClaim(grpc::CallbackServerContext* context, const pb::Pager* request,
                                      pb::StockAttributePage* reply) override;
    grpc::ServerUnaryReactor* myBonus(grpc::CallbackServerContext* context, const pb::Pager* request,
                                      pb::StockAttributePage* reply) override;
    grpc::ServerUnaryReactor* searchUser(grpc::CallbackServerContext* context, const pb::Pager* request,
                                         pb::UserPage* reply) override;
    grpc::ServerUnaryReactor* getRanking(grpc::CallbackServerContext* context, const pb::Pager* request,
                                         pb::UserPage* reply) override;
    grpc::ServerUnaryReactor* follow(grpc::CallbackServerContext* context, const pb::Num* request,
                                     pb::Code* reply) override;
    grpc::ServerUnaryReactor* unFollow(grpc::CallbackServerContext* context, const pb::Num* request,
                                       pb::Code* reply) override;
    grpc::ServerUnaryReactor* myFollowee(grpc::CallbackServerContext* context, const pb::Void* request,
                                         pb::UserPage* reply) override;
    grpc::ServerUnaryReactor* myFollower(grpc::CallbackServerContext* context, const pb::Void* request,
                                         pb::Num* reply) override;
    grpc::ServerUnaryReactor* giveMoney(grpc::CallbackServerContext* context, const pb::GiveMoneyInfo* request,
                                        pb::Code* reply) override;
    grpc::ServerUnaryReactor* getMessages(grpc::CallbackServerContext* context, const pb::Num* request,
                                          pb::MessagePage* reply) override;
    grpc::ServerUnaryReactor* getUser(grpc::CallbackServerContext* context, const pb::Num* request,
                                      pb::UserDetailInfo* reply) override;

  private:
    // Calls reach the game from several gRPC threads at once.
    Game& m_game;
    Sessions& m_sessions;
};
