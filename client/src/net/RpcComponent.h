#pragma once

#include "net/AccountClient.h"
#include "net/LiveStream.h"
#include "net/MarketClient.h"
#include "net/OrderClient.h"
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
// Calls are blocking and made on the main thread. The events are raised on the channel's
// watcher thread, never on the main thread: handlers may only log, set atomic flags or
// start a shutdown.
class RpcComponent : public QObject
{
    Q_OBJECT

  public:
    explicit RpcComponent(QObject* parent = nullptr);
    ~RpcComponent() override;

    // `target` is "host:port". Returns at once; the first call makes the connection.
    void ConnectToServer(const std::string& target);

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

    // The application is quitting: a connected channel is shut down, otherwise nothing happens.
    void OnApplicationQuit();
    // Signing out: a connected channel is shut down, which ends its session on the server; the
    // disconnected event follows on the watcher thread. The next connect opens a new channel.
    void Disconnect();

    // Deadline of every call, from the build settings. A server that accepts and never
    // answers would otherwise freeze the client for good.
    static void SetCallTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds CallTimeout();

    RpcEvent OnConnected;
    RpcEvent OnError;
    RpcEvent OnDisconnected;

  private:
    void HandleChannelStateChanged(RpcChannel& channel, int state);

    std::atomic<bool> m_IsConnected{false};
    std::shared_ptr<RpcChannel> m_Channel;
    std::unique_ptr<::AccountClient> m_AccountClient;
    std::unique_ptr<::StockClient> m_StockClient;
    std::unique_ptr<::TopicClient> m_TopicClient;
    std::unique_ptr<::OrderClient> m_OrderClient;
    std::unique_ptr<::MarketClient> m_MarketClient;
    std::unique_ptr<::LiveStream> m_LiveStream;

    static inline std::atomic<std::chrono::milliseconds::rep> s_CallTimeoutMs{10000};
};
