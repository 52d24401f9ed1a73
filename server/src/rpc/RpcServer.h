#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <string>

#include "rpc/AccountService.h"
#include "rpc/MarketService.h"
#include "rpc/OrderService.h"
#include "rpc/RpcListener.h"
#include "rpc/StockService.h"
#include "rpc/TopicService.h"

// The game's gRPC services on one port, every method on the callback API, on connections that
// RpcListener relays. No thread is given to a call: queries answer inline, commands when their
// commit lands, so the threads stay gRPC's pollers whatever the load.
class RpcServer
{
  public:
    struct Limits
    {
        int maxStreamsPerConnection = 100;
        int64_t memoryBytes = 256 << 20; // what gRPC may hold for all connections together
        // Pings to every connection this often; one unanswered within the timeout closes it.
        std::chrono::milliseconds keepaliveTime{60000};
        std::chrono::milliseconds keepaliveTimeout{20000};
        RpcListener::Limits connections;
    };

    RpcServer(Game& game, Sessions& sessions);
    // The extension's upload grants come from `grants` (none without), which must outlive the server.
    // `transport`: what each connection's bytes pass through, TLS say (plain when none is given).
    RpcServer(Game& game, Sessions& sessions, Limits limits, UploadGrants* grants = nullptr,
              ConnectionGate::TransportFactory transport = {});
    ~RpcServer();

    // Port 0 picks a free port; the bound port is returned, 0 on failure.
    int Start(const std::string& host, int port);
    // No new connections; the open ones are still served until Stop.
    void StopAccepting();
    void Stop();

  private:
    Limits m_limits;
    AccountService m_account;
    StockService m_stock;
    TopicService m_topic;
    OrderService m_order;
    MarketService m_market;
    RpcListener m_listener;
    std::unique_ptr<grpc::Server> m_server;
};
