#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "rpc/AccountService.h"
#include "rpc/MarketService.h"
#include "rpc/OrderService.h"
#include "rpc/RpcListener.h"
#include "rpc/StockService.h"
#include "rpc/TopicService.h"

// The four gRPC services on one port (synchronous server, gRPC's own thread pool), on connections
// that RpcListener accepts.
class RpcServer
{
  public:
    struct Limits
    {
        int maxStreamsPerConnection = 100;
        int64_t memoryBytes = 256 << 20; // what gRPC may hold for all connections together
        int maxThreads = 256;            // calls beyond what these threads serve answer RESOURCE_EXHAUSTED
        RpcListener::Limits connections;
    };

    RpcServer(Game& game, Sessions& sessions);
    // The extension's upload grants come from `grants` (none without), which must outlive the server.
    RpcServer(Game& game, Sessions& sessions, Limits limits, UploadGrants* grants = nullptr);
    ~RpcServer();

    // Port 0 picks a free port; the bound port is returned, 0 on failure.
    int Start(const std::string& host, int port);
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
