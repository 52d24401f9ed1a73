/*
 * Declares the typed client for service Account, with aliases that spare callers the long protobuf
 * namespace. It adds no data of its own: the constructors and the channel come from RpcClient, and
 * each method sends its request over that channel. Because the calls block, a thread that must
 * keep running frames should not make them directly.
 */
#pragma once

#include "main.pb.h"
#include "net/RpcClient.h"

// Blocking calls of service Account, one per method of the schema and named as there. Each takes
// the request and returns the reply; a call that ends without a reply throws RpcError.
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

    // The methods are const because they leave the client object alone; calls such as this one may
    // still change things on the server.
    Code auth(const Token& request) const;
    AccountInfo getInfo(const Void& request) const;
    Code verifyReward(const Void& request) const;
    // From here to unWatch the signatures are alike, as with follow and unFollow, so a wrong pick
    // between them compiles.
    Code doWatch(const Num& request) const;
    Code unWatch(const Num& request) const;
    StockBriefPage myWatch(const Pager& request) const;
    StockBriefPage myHolding(const Pager& request) const;
    StockAttributePage myClaim(const Pager& request) const;
    StockAttributePage myBonus(const Pager& request) const;
    UserPage searchUser(const Pager& request) const;
    UserPage getRanking(const Pager& request) const;
    Code follow(const Num& request) const;
    Code unFollow(const Num& request) const;
    UserPage myFollowee(const Void& request) const;
    // The only method here whose reply is a Num; elsewhere Num is a request.
    Num myFollower(const Void& request) const;
    Code giveMoney(const GiveMoneyInfo& request) const;
    MessagePage getMessages(const Num& request) const;
    UserDetailInfo getUser(const Num& request) const;
};
