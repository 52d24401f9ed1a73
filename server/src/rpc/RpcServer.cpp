#include "rpc/RpcServer.h"

#include <chrono>
#include <thread>

RpcServer::RpcServer(Game& game, Sessions& sessions)
    : m_account(game, sessions), m_stock(game, sessions), m_topic(game, sessions), m_order(game, sessions)
{
}

RpcServer::~RpcServer()
{
    Stop();
}

int RpcServer::Start(const std::string& host, int port)
{
    grpc::ServerBuilder builder;
    int bound = 0;
    std::string address = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    // gRPC turns SO_REUSEPORT on by default: a second server would then share the port and take
    // part of the players instead of failing to start.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &bound);
    builder.RegisterService(&m_account);
    builder.RegisterService(&m_stock);
    builder.RegisterService(&m_topic);
    builder.RegisterService(&m_order);
    unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::NUM_CQS, static_cast<int>(std::min(cores, 4u)));
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MIN_POLLERS, 4);
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MAX_POLLERS, static_cast<int>(cores * 4));
    builder.SetMaxReceiveMessageSize(64 * 1024); // every request of the protocol is tiny
    m_server = builder.BuildAndStart();
    if (!m_server)
        return 0;
    return bound;
}

void RpcServer::Stop()
{
    if (m_server) {
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        m_server->Wait();
        m_server.reset();
    }
}
