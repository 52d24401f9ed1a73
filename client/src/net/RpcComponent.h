#pragma once

#include "net/AccountClient.h"
#include "net/LiveStream.h"
#include "net/MarketClient.h"
#include "net/OrderClient.h"
#include "net/RpcCalls.h"
#include "net/RpcEvent.h"
#include "net/StockClient.h"
#include "net/TopicClient.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

class RpcChannel;

// Owns the one channel to the game server and the four clients bound to it; every connect
// replaces all of them, so callers read a client property at each call and never keep one.
//
// Calls are made and awaited on the main thread, which never waits for them (RpcCalls). The events
// are raised on the channel's watcher thread, never on the main thread: handlers may only log, set
// atomic flags, post to the main thread or start a shutdown.
class RpcComponent : public QObject
{
    Q_OBJECT

  public:
    explicit RpcComponent(QObject* parent = nullptr);
    ~RpcComponent() override;

    // The game entry's component, for the screens. Without one it throws, and the dispatch of the
    // handler that called logs the failure.
    static RpcComponent& Current();

    // `target` is "host:port". Returns at once; the first call makes the connection, unless Prepare
    // made it already.
    void ConnectToServer(const std::string& target);
    // Opens the channel to `target` ahead of time and starts connecting it, so the first call of the
    // next ConnectToServer to the same target finds the connection made: that connect takes this
    // channel, on which no call has gone yet, as its new one.
    void Prepare(const std::string& target);

    // The current clients. Before the first connect they are unbound and every call throws RpcError.
    ::AccountClient& AccountClient() { return *m_AccountClient; }
    ::StockClient& StockClient() { return *m_StockClient; }
    ::TopicClient& TopicClient() { return *m_TopicClient; }
    ::OrderClient& OrderClient() { return *m_OrderClient; }
    ::MarketClient& MarketClient() { return *m_MarketClient; }
    // The live market stream, bound to the current channel once StartLiveStream opened it; every
    // connect and disconnect ends it.
    ::LiveStream& LiveStream() { return *m_LiveStream; }
    // After the sign-in on the current channel, when the server offers the extension.
    void StartLiveStream();

    // Set when the channel reported ready; cleared only by ConnectToServer and on quit.
    bool IsConnected() const { return m_IsConnected.load(); }
    // Whether the current channel's watch loop still runs; it ends once the channel is shut down.
    bool IsWatching() const;

    // The application is quitting: a connected channel is shut down, and every call in flight is
    // cancelled and handed back to its coroutine, which sees CANCELLED.
    void OnApplicationQuit();
    // Signing out: a connected channel is shut down, which ends its session on the server; the
    // disconnected event follows on the watcher thread. The next connect opens a new channel.
    void Disconnect();

    // Deadline of every call, from the build settings (RpcCalls).
    static void SetCallTimeout(std::chrono::milliseconds timeout) { RpcCalls::SetTimeout(timeout); }
    static std::chrono::milliseconds CallTimeout() { return RpcCalls::Timeout(); }

    // The calls in flight, on every channel this component made.
    RpcCalls& Calls() { return *m_Calls; }
    int InFlight() const { return m_Calls->InFlight(); }

    RpcEvent OnConnected;
    RpcEvent OnError;
    RpcEvent OnDisconnected;

  private:
    void HandleChannelStateChanged(RpcChannel& channel, int state);
    // The channel says it is ready but its calls time out one after another: it is given up for a new
    // one. A session bound to it ends with it, as when the server goes away.
    void OnTimedOutInARow(const RpcChannel* channel);

    std::atomic<bool> m_IsConnected{false};
    // Before the clients, which point at it, and destroyed after them.
    std::unique_ptr<RpcCalls> m_Calls;
    std::string m_Target;
    // The current channel was opened ahead of its connect and has not been taken yet.
    bool m_Prepared = false;
    std::shared_ptr<RpcChannel> m_Channel;
    std::unique_ptr<::AccountClient> m_AccountClient;
    std::unique_ptr<::StockClient> m_StockClient;
    std::unique_ptr<::TopicClient> m_TopicClient;
    std::unique_ptr<::OrderClient> m_OrderClient;
    std::unique_ptr<::MarketClient> m_MarketClient;
    std::unique_ptr<::LiveStream> m_LiveStream;
};
