#pragma once

#include <memory>

class RpcChannel;

// What the four service clients share: the channel they were made for. A client made
// without a channel (before the first connect) fails every call with RpcError.
class RpcClient
{
  public:
    explicit RpcClient(std::shared_ptr<RpcChannel> channel) : m_Channel(std::move(channel)) {}

    // Which channel this client calls through, for telling one connect from the next.
    const RpcChannel* Channel() const { return m_Channel.get(); }

  protected:
    std::shared_ptr<RpcChannel> m_Channel;
};
