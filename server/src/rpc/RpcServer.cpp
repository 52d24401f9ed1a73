#include "rpc/RpcServer.h"

#include <grpcpp/resource_quota.h>

#include <chrono>
#include <thread>

RpcServer::RpcServer(Game& game, Sessions& sessions) : RpcServer(game, sessions, Limits{}) {}

RpcServer::RpcServer(Game& game, Sessions& sessions, Limits limits, UploadGrants* grants)
    : m_limits(limits), m_account(game, sessions), m_stock(game, sessions), m_topic(game, sessions),
      m_order(game, sessions), m_market(game, sessions, grants), m_listener(sessions, limits.connections)
{
}

RpcServer::~RpcServer()
{
    Stop();
}

int RpcServer::Start(const std::string& host, int port)
{
    if (m_server)
        return 0;
    const int bound = m_listener.Bind(host, port);
    if (bound == 0)
        return 0;
    grpc::ServerBuilder builder;
    builder.RegisterService(&m_account);
    builder.RegisterService(&m_stock);
    builder.RegisterService(&m_topic);
    builder.RegisterService(&m_order);
    builder.RegisterService(&m_market);
    unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::NUM_CQS, static_cast<int>(std::min(cores, 4u)));
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MIN_POLLERS, 4);
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MAX_POLLERS, static_cast<int>(cores * 4));
    // Without a quota every stream may start a thread and every connection buffer what it is sent,
    // until the process runs out of memory.
    grpc::ResourceQuota quota("zishi-rpc");
    quota.Resize(static_cast<size_t>(m_limits.memoryBytes));
    quota.SetMaxThreads(m_limits.maxThreads);
    builder.SetResourceQuota(quota);
    builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, m_limits.maxStreamsPerConnection);
    builder.SetMaxReceiveMessageSize(64 * 1024); // every request of the protocol is tiny
    m_server = builder.BuildAndStart();
    if (!m_server) {
        m_listener.Stop();
        return 0;
    }
    m_listener.Start(m_server.get());
    return bound;
}

void RpcServer::Stop()
{
    if (m_server) {
        m_listener.StopAccepting();
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        m_server->Wait();
        m_listener.Stop();
        m_server.reset();
    }
}
