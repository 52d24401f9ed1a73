#include "net/RpcChannel.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <chrono>

namespace {

namespace svc = com::brindlecove::grpc::service;

// Each wait for a state change is bounded so the loop notices a shutdown or a drop promptly;
// it simply re-arms from the same state when the wait runs out.
constexpr auto kWatchSlice = std::chrono::milliseconds(50);

} // namespace

RpcChannel::RpcChannel(const std::string& target, StateHandler handler)
    : m_Target(target), m_Handler(std::move(handler))
{
    auto channel = grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
    auto stubs = std::make_shared<Stubs>();
    stubs->channel = channel;
    stubs->account = svc::Account::NewStub(channel);
    stubs->stock = svc::Stock::NewStub(channel);
    stubs->topic = svc::Topic::NewStub(channel);
    stubs->order = svc::Order::NewStub(channel);
    m_Stubs = std::move(stubs);
    m_Watcher = std::thread([this, channel]() mutable { Watch(std::move(channel)); });
}

RpcChannel::~RpcChannel()
{
    m_Dropped.store(true);
    if (m_Watcher.joinable())
        m_Watcher.join();
}

void RpcChannel::StartShutdown()
{
    if (m_ShuttingDown.exchange(true))
        return;
    std::shared_ptr<const Stubs> released;
    {
        std::lock_guard lock(m_StubsMutex);
        released.swap(m_Stubs);
    }
}

void RpcChannel::Watch(std::shared_ptr<grpc::Channel> channel)
{
    grpc::CompletionQueue queue;
    grpc_connectivity_state last = GRPC_CHANNEL_IDLE;
    bool ended = false;
    while (!ended && !m_ShuttingDown.load() && !m_Dropped.load()) {
        channel->NotifyOnStateChange(last, std::chrono::system_clock::now() + kWatchSlice, &queue, this);
        void* tag = nullptr;
        bool changed = false;
        if (!queue.Next(&tag, &changed))
            break;
        if (!changed || m_Dropped.load())
            continue;
        const grpc_connectivity_state state = channel->GetState(false);
        if (state == GRPC_CHANNEL_SHUTDOWN) {
            ended = true;
            continue;
        }
        m_Handler(*this, state);
        last = state;
    }
    // Only this thread arms watches on the queue, and none is outstanding here: the last
    // Next() returned the last armed one. So nothing can be armed after Shutdown().
    queue.Shutdown();
    void* tag = nullptr;
    bool ok = false;
    while (queue.Next(&tag, &ok)) {
    }
    channel.reset();
    const bool report = m_ShuttingDown.load() || ended;
    if (report)
        m_Handler(*this, GRPC_CHANNEL_SHUTDOWN);
    m_WatchFinished.store(true);
}
