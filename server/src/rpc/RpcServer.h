#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "rpc/AccountService.h"
#include "rpc/OrderService.h"
#include "rpc/StockService.h"
#include "rpc/TopicService.h"

// The four gRPC services on one port (synchronous server, gRPC's own thread pool).
class RpcServer
{
  public:
    RpcServer(Game& game, Sessions& sessions);
    ~RpcServer();

    // Port 0 picks a free port; the bound port is returned, 0 on failure.
    int Start(const std::string& host, int port);
    void Stop();

  private:
    AccountService m_account;
    StockService m_stock;
    TopicService m_topic;
    OrderService m_order;
    std::unique_ptr<grpc::Server> m_server;
};
