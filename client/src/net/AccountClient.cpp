#include "net/AccountClient.h"

#include "net/RpcClientCall.h"

QCoro::Task<AccountClient::Code> AccountClient::auth(const Token& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/auth", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncauth(call...); });
}

QCoro::Task<AccountClient::AccountInfo> AccountClient::getInfo(const Void& request) const
{
    return RpcClientCall::Invoke<AccountInfo>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/getInfo", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncgetInfo(call...); });
}

QCoro::Task<AccountClient::Code> AccountClient::verifyReward(const Void& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/verifyReward", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncverifyReward(call...); });
}

QCoro::Task<AccountClient::Code> AccountClient::doWatch(const Num& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/doWatch", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncdoWatch(call...); });
}

QCoro::Task<AccountClient::Code> AccountClient::unWatch(const Num& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/unWatch", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncunWatch(call...); });
}

QCoro::Task<AccountClient::StockBriefPage> AccountClient::myWatch(const Pager& request) const
{
    return RpcClientCall::Invoke<StockBriefPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/myWatch", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncmyWatch(call...); });
}

QCoro::Task<AccountClient::StockBriefPage> AccountClient::myHolding(const Pager& request) const
{
    return RpcClientCall::Invoke<StockBriefPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/myHolding", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncmyHolding(call...); });
}

QCoro::Task<AccountClient::StockAttributePage> AccountClient::myClaim(const Pager& request) const
{
    return RpcClientCall::Invoke<StockAttributePage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/myClaim", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncmyClaim(call...); });
}

QCoro::Task<AccountClient::StockAttributePage> AccountClient::myBonus(const Pager& request) const
{
    return RpcClientCall::Invoke<StockAttributePage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/myBonus", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncmyBonus(call...); });
}

QCoro::Task<AccountClient::UserPage> AccountClient::searchUser(const Pager& request) const
{
    return RpcClientCall::Invoke<UserPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/searchUser", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncsearchUser(call...); });
}

QCoro::Task<AccountClient::UserPage> AccountClient::getRanking(const Pager& request) const
{
    return RpcClientCall::Invoke<UserPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/getRanking", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncgetRanking(call...); });
}

QCoro::Task<AccountClient::Code> AccountClient::follow(const Num& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/follow", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncfollow(call...); });
}

QCoro::Task<AccountClient::Code> AccountClient::unFollow(const Num& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/unFollow", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncunFollow(call...); });
}

QCoro::Task<AccountClient::UserPage> AccountClient::myFollowee(const Void& request) const
{
    return RpcClientCall::Invoke<UserPage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/myFollowee", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncmyFollowee(call...); });
}

QCoro::Task<AccountClient::Num> AccountClient::myFollower(const Void& request) const
{
    return RpcClientCall::Invoke<Num>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/myFollower", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncmyFollower(call...); });
}

QCoro::Task<AccountClient::Code> AccountClient::giveMoney(const GiveMoneyInfo& request) const
{
    return RpcClientCall::Invoke<Code>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/giveMoney", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncgiveMoney(call...); });
}

QCoro::Task<AccountClient::MessagePage> AccountClient::getMessages(const Num& request) const
{
    return RpcClientCall::Invoke<MessagePage>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/getMessages", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncgetMessages(call...); });
}

QCoro::Task<AccountClient::UserDetailInfo> AccountClient::getUser(const Num& request) const
{
    return RpcClientCall::Invoke<UserDetailInfo>(m_Channel, m_Calls, "/com.brindlecove.grpc.service.Account/getUser", request,
        [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.account->PrepareAsyncgetUser(call...); });
}
