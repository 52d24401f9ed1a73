#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class RpcCalls;
class RpcChannel;

// What the service clients share: the channel they were made for and the calls in flight of the
// component that made them. A client made without a channel (before the first connect) fails every
// call with RpcError.
//
// Every method sends its call at once and returns a task to await on the main thread: the reply, or
// RpcError at the await when the call ended without one. Calls made one after another without awaiting
// in between are in flight together.
class RpcClient
{
  public:
    explicit RpcClient(std::shared_ptr<RpcChannel> channel, RpcCalls* calls = nullptr)
        : m_Channel(std::move(channel)), m_Calls(calls)
    {
    }

    // Which channel this client calls through, for telling one connect from the next.
    const RpcChannel* Channel() const { return m_Channel.get(); }

  protected:
    std::shared_ptr<RpcChannel> m_Channel;
    RpcCalls* m_Calls;
};
