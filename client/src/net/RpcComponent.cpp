#include "net/RpcComponent.h"

#include "core/GameEntry.h"
#include "engine/Log.h"
#include "net/RpcChannel.h"

#include <QCoreApplication>

#include <stdexcept>
#include <utility>

RpcComponent::RpcComponent(QObject* parent)
    : QObject(parent), m_Calls(std::make_unique<RpcCalls>()),
      m_AccountClient(std::make_unique<::AccountClient>(nullptr)),
      m_StockClient(std::make_unique<::StockClient>(nullptr)), m_TopicClient(std::make_unique<::TopicClient>(nullptr)),
      m_OrderClient(std::make_unique<::OrderClient>(nullptr)),
      m_MarketClient(std::make_unique<::MarketClient>(nullptr)), m_LiveStream(std::make_unique<::LiveStream>())
{
    connect(m_Calls.get(), &RpcCalls::TimedOutInARow, this, &RpcComponent::OnTimedOutInARow);
    OnConnected.Add([this] {
        m_IsConnected.store(true);
        Log::Debug(QStringLiteral("rpc connected"));
    });
    OnDisconnected.Add([] { Log::Debug(QStringLiteral("rpc disconnected")); });
    // The shutdown that goes with "rpc error" is started by the watch loop on the channel that
    // reported, right after this event: a handler without arguments cannot tell which channel.
    OnError.Add([] { Log::Debug(QStringLiteral("rpc error")); });

    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &RpcComponent::OnApplicationQuit);
}

RpcComponent::~RpcComponent()
{
    // The coroutines of calls still in flight go on with what they were doing: not after this.
    m_Calls->Drain(std::chrono::seconds(5));
    // The events below are members: the channel must stop raising them before they go.
    if (m_Channel)
        m_Channel->Retire();
}

RpcComponent& RpcComponent::Current()
{
    if (!GameEntry::RpcComponent)
        throw std::runtime_error("the RPC component is missing");
    return *GameEntry::RpcComponent;
}

void RpcComponent::Prepare(const std::string& target)
{
    if (m_Prepared && m_Channel && m_Target == target && !m_Channel->IsShuttingDown())
        return;
    ConnectToServer(target);
    m_Channel->Connect();
    m_Prepared = true;
}

void RpcComponent::ConnectToServer(const std::string& target)
{
    if (std::exchange(m_Prepared, false) && m_Channel && m_Target == target && !m_Channel->IsShuttingDown())
        return;
    // Only a channel that became ready is shut down; one that never did is simply dropped.
    // Either way it is retired before the flag is cleared: from then on it reports nothing (a
    // shutdown's report comes first), so neither a late "ready", which would leave the flag set
    // for the new channel, nor a late "disconnected" arrives once the new one is in use. Its
    // watcher ends on its own afterwards; nothing here waits for that.
    // The stream holds the channel's stubs: it ends first, so a shutdown can close the transport.
    m_LiveStream->Stop();
    if (m_IsConnected.load() && m_Channel)
        m_Channel->StartShutdown();
    if (m_Channel) {
        m_Channel->Retire();
        // Whatever still waits on the old channel was asked in the old session.
        m_Calls->CancelAll(m_Channel.get());
    }
    m_IsConnected.store(false);
    Log::Debug(QStringLiteral("rpc connecting"));

    m_Target = target;
    m_Channel = RpcChannel::Open(
        target, [this](RpcChannel& which, grpc_connectivity_state state) { HandleChannelStateChanged(which, state); });
    m_AccountClient = std::make_unique<::AccountClient>(m_Channel, m_Calls.get());
    m_StockClient = std::make_unique<::StockClient>(m_Channel, m_Calls.get());
    m_TopicClient = std::make_unique<::TopicClient>(m_Channel, m_Calls.get());
    m_OrderClient = std::make_unique<::OrderClient>(m_Channel, m_Calls.get());
    m_MarketClient = std::make_unique<::MarketClient>(m_Channel, m_Calls.get());
}

void RpcComponent::OnTimedOutInARow(const RpcChannel* channel)
{
    if (!m_Channel || channel != m_Channel.get())
        return;
    Log::Warning(QStringLiteral("rpc calls time out one after another on a ready channel; connecting again"));
    ConnectToServer(m_Target);
}

bool RpcComponent::IsWatching() const
{
    return m_Channel && !m_Channel->IsWatchFinished();
}

void RpcComponent::OnApplicationQuit()
{
    Disconnect();
    m_Calls->Drain(std::chrono::seconds(2));
}

void RpcComponent::StartLiveStream()
{
    if (m_Channel)
        m_LiveStream->Start(m_Channel);
}

void RpcComponent::Disconnect()
{
    m_LiveStream->Stop();
    if (m_IsConnected.exchange(false) && m_Channel)
        m_Channel->StartShutdown();
}

void RpcComponent::HandleChannelStateChanged(RpcChannel& channel, int state)
{
    switch (static_cast<grpc_connectivity_state>(state)) {
    case GRPC_CHANNEL_IDLE:
    case GRPC_CHANNEL_TRANSIENT_FAILURE:
        OnError.Raise();
        channel.StartShutdown();
        break;
    case GRPC_CHANNEL_READY:
        OnConnected.Raise();
        break;
    case GRPC_CHANNEL_SHUTDOWN:
        OnDisconnected.Raise();
        break;
    case GRPC_CHANNEL_CONNECTING:
        break;
    }
}
