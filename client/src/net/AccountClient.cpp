/*
 * Turns each rpc of service Account into one blocking call that returns its reply by value. Every
 * method hands RpcClientCall::Invoke the raw channel pointer, the rpc's full path, the member of
 * RpcChannel::Stubs to use, the generated stub method and the request, with the reply type as
 * template argument. None of them looks into the reply or keeps anything from it. Path, stub
 * method and reply type have to change together, and the compiler cannot check the path, which is
 * only a string.
 */
#include "net/AccountClient.h"

#include "net/RpcClientCall.h"

// The Code is handed back unread. RpcError stands only for a call that got no reply, so a caller
// has to look at the Code as well as catch; the same holds for the other methods here that return
// one.
AccountClient::Code AccountClient::auth(const Token& request) const
{
    // The account argument is a pointer to member: it says which stub to use, while the stubs
    // themselves belong to the RpcChannel, which gives them up in StartShutdown.
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/auth",
                                       &RpcChannel::Stubs::account,
                                       &com::brindlecove::grpc::service::Account::Stub::auth, request);
}

// No copy of the reply stays in this client, so a caller that needs the values again keeps them or
// calls again.
AccountClient::AccountInfo AccountClient::getInfo(const Void& request) const
{
    return RpcClientCall::Invoke<AccountInfo>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/getInfo",
                                              &RpcChannel::Stubs::account,
                                              &com::brindlecove::grpc::service::Account::Stub::getInfo, request);
}

// Differs from getInfo in its reply type only; the request is a Void in both.
AccountClient::Code AccountClient::verifyReward(const Void& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/verifyReward",
                                       &RpcChannel::Stubs::account,
                                       &com::brindlecove::grpc::service::Account::Stub::verifyReward, request);
}

// Shares its request and reply types with unWatch, so a mixed-up stub method would still compile
// and send the opposite request.
AccountClient::Code AccountClient::doWatch(const Num& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/doWatch",
                                       &RpcChannel::Stubs::account,
                                       &com::brindlecove::grpc::service::Account::Stub::doWatch, request);
}

// A separate rpc rather than a flag on doWatch, so the caller picks the direction by the method it
// calls.
AccountClient::Code AccountClient::unWatch(const Num& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/unWatch",
                                       &RpcChannel::Stubs::account,
                                       &com::brindlecove::grpc::service::Account::Stub::unWatch, request);
}

// Returns the one page the Pager asks for; going on to further pages is left to the caller.
AccountClient::StockBriefPage AccountClient::myWatch(const Pager& request) const
{
    return RpcClientCall::Invoke<StockBriefPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/myWatch",
                                                 &RpcChannel::Stubs::account,
                                                 &com::brindlecove::grpc::service::Account::Stub::myWatch, request);
}

// Has the same signature as myWatch, so only the path and the stub method keep the two lists
// apart.
AccountClient::StockBriefPage AccountClient::myHolding(const Pager& request) const
{
    return RpcClientCall::Invoke<StockBriefPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/myHolding",
                                                 &RpcChannel::Stubs::account,
                                                 &com::brindlecove::grpc::service::Account::Stub::myHolding, request);
}

// The page holds StockAttribute entries, not the StockBrief ones of myWatch and myHolding, so code
// that reads those pages cannot take this one.
AccountClient::StockAttributePage AccountClient::myClaim(const Pager& request) const
{
    return RpcClientCall::Invoke<StockAttributePage>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/myClaim",
                                                     &RpcChannel::Stubs::account,
                                                     &com::brindlecove::grpc::service::Account::Stub::myClaim, request);
}

// Same types as myClaim; when editing either, check that path and stub method still name the same
// rpc.
AccountClient::StockAttributePage AccountClient::myBonus(const Pager& request) const
{
    return RpcClientCall::Invoke<StockAttributePage>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/myBonus",
                                                     &RpcChannel::Stubs::account,
                                                     &com::brindlecove::grpc::service::Account::Stub::myBonus, request);
}

// What to search for has to travel inside the Pager, as the method takes nothing else.
AccountClient::UserPage AccountClient::searchUser(const Pager& request) const
{
    return RpcClientCall::Invoke<UserPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/searchUser",
                                           &RpcChannel::Stubs::account,
                                           &com::brindlecove::grpc::service::Account::Stub::searchUser, request);
}

// Same types as searchUser, so one reader of UserPage can serve both replies.
AccountClient::UserPage AccountClient::getRanking(const Pager& request) const
{
    return RpcClientCall::Invoke<UserPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/getRanking",
                                           &RpcChannel::Stubs::account,
                                           &com::brindlecove::grpc::service::Account::Stub::getRanking, request);
}

// Takes a bare Num like doWatch, so the compiler will not notice a number meant for the other
// call.
AccountClient::Code AccountClient::follow(const Num& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/follow",
                                       &RpcChannel::Stubs::account,
                                       &com::brindlecove::grpc::service::Account::Stub::follow, request);
}

// Mirrors follow with identical types; path and stub method are all that set the direction.
AccountClient::Code AccountClient::unFollow(const Num& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/unFollow",
                                       &RpcChannel::Stubs::account,
                                       &com::brindlecove::grpc::service::Account::Stub::unFollow, request);
}

// Takes no Pager, unlike the other two methods that return a UserPage, so the caller cannot choose
// a page.
AccountClient::UserPage AccountClient::myFollowee(const Void& request) const
{
    return RpcClientCall::Invoke<UserPage>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/myFollowee",
                                           &RpcChannel::Stubs::account,
                                           &com::brindlecove::grpc::service::Account::Stub::myFollowee, request);
}

// Replies with a Num, not with a UserPage as myFollowee does, so no users can be read from it.
AccountClient::Num AccountClient::myFollower(const Void& request) const
{
    return RpcClientCall::Invoke<Num>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/myFollower",
                                      &RpcChannel::Stubs::account,
                                      &com::brindlecove::grpc::service::Account::Stub::myFollower, request);
}

// An RpcError says only that no reply came, not that the server did nothing, so repeating the call
// blindly could give the money twice.
AccountClient::Code AccountClient::giveMoney(const GiveMoneyInfo& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/giveMoney",
                                       &RpcChannel::Stubs::account,
                                       &com::brindlecove::grpc::service::Account::Stub::giveMoney, request);
}

// The request is a single Num although the reply is a page, so a Pager does not fit here.
AccountClient::MessagePage AccountClient::getMessages(const Num& request) const
{
    return RpcClientCall::Invoke<MessagePage>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/getMessages",
                                              &RpcChannel::Stubs::account,
                                              &com::brindlecove::grpc::service::Account::Stub::getMessages, request);
}

// Gives the UserDetailInfo of one user, a different type from the entries' container UserPage that
// the list methods return.
AccountClient::UserDetailInfo AccountClient::getUser(const Num& request) const
{
    return RpcClientCall::Invoke<UserDetailInfo>(m_Channel.get(), "/com.brindlecove.grpc.service.Account/getUser",
                                                 &RpcChannel::Stubs::account,
                                                 &com::brindlecove::grpc::service::Account::Stub::getUser, request);
}
