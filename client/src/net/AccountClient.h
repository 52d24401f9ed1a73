#pragma once

#include "main.pb.h"
#include "net/RpcClient.h"

// Calls of service Account, one per method of the schema and named as there. Each takes the request and
// returns the reply to await; a call that ends without a reply throws RpcError at the await.
class AccountClient : public RpcClient
{
  public:
    using AccountInfo = com::brindlecove::grpc::service::AccountInfo;
    using Code = com::brindlecove::grpc::service::Code;
    using GiveMoneyInfo = com::brindlecove::grpc::service::GiveMoneyInfo;
    using MessagePage = com::brindlecove::grpc::service::MessagePage;
    using Num = com::brindlecove::grpc::service::Num;
    using Pager = com::brindlecove::grpc::service::Pager;
    using StockAttributePage = com::brindlecove::grpc::service::StockAttributePage;
    using StockBriefPage = com::brindlecove::grpc::service::StockBriefPage;
    using Token = com::brindlecove::grpc::service::Token;
    using UserDetailInfo = com::brindlecove::grpc::service::UserDetailInfo;
    using UserPage = com::brindlecove::grpc::service::UserPage;
    using Void = com::brindlecove::grpc::service::Void;

    using RpcClient::RpcClient;

    QCoro::Task<Code> auth(const Token& request) const;
    QCoro::Task<AccountInfo> getInfo(const Void& request) const;
    QCoro::Task<Code> verifyReward(const Void& request) const;
    QCoro::Task<Code> doWatch(const Num& request) const;
    QCoro::Task<Code> unWatch(const Num& request) const;
    QCoro::Task<StockBriefPage> myWatch(const Pager& request) const;
    QCoro::Task<StockBriefPage> myHolding(const Pager& request) const;
    QCoro::Task<StockAttributePage> myClaim(const Pager& request) const;
    QCoro::Task<StockAttributePage> myBonus(const Pager& request) const;
    QCoro::Task<UserPage> searchUser(const Pager& request) const;
    QCoro::Task<UserPage> getRanking(const Pager& request) const;
    QCoro::Task<Code> follow(const Num& request) const;
    QCoro::Task<Code> unFollow(const Num& request) const;
    QCoro::Task<UserPage> myFollowee(const Void& request) const;
    QCoro::Task<Num> myFollower(const Void& request) const;
    QCoro::Task<Code> giveMoney(const GiveMoneyInfo& request) const;
    QCoro::Task<MessagePage> getMessages(const Num& request) const;
    QCoro::Task<UserDetailInfo> getUser(const Num& request) const;
};
