#include "rpc/RpcServer.h"

#include <absl/synchronization/mutex.h>
#include <grpcpp/resource_quota.h>

#include <chrono>

RpcServer::RpcServer(Game& game, Sessions& sessions) : RpcServer(game, sessions, Limits{}) {}

RpcServer::RpcServer(Game& game, Sessions& sessions, Limits limits, UploadGrants* grants,
                     ConnectionGate::TransportFactory transport)
    : m_limits(limits), m_account(game, sessions), m_stock(game, sessions), m_topic(game, sessions),
      m_order(game, sessions), m_market(game, sessions, grants),
      m_listener(sessions, limits.connections, std::move(transport))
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
    // Debian's abseil is built with its debug checks: every lock of gRPC's mutexes would add an edge
    // to one lock-order graph for the whole process, behind one spin lock that every thread of the
    // server takes on every lock. gRPC's lock order is gRPC's to test.
    absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
    grpc::ServerBuilder builder;
    builder.RegisterService(&m_account);
    builder.RegisterService(&m_stock);
    builder.RegisterService(&m_topic);
    builder.RegisterService(&m_order);
    builder.RegisterService(&m_market);
    // Without a quota every connection may buffer what it is sent until the process runs out of
    // memory; a reply that flow control holds back waits within it.
    grpc::ResourceQuota quota("zishi-rpc");
    quota.Resize(static_cast<size_t>(m_limits.memoryBytes));
    builder.SetResourceQuota(quota);
    builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, m_limits.maxStreamsPerConnection);
    // A peer that is gone answers no ping: its connection closes, and with it any binding.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, static_cast<int>(m_limits.keepaliveTime.count()));
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, static_cast<int>(m_limits.keepaliveTimeout.count()));
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    builder.SetMaxReceiveMessageSize(64 * 1024); // every request of the protocol is tiny
    m_server = builder.BuildAndStart();
    if (!m_server) {
        m_listener.Stop();
        return 0;
    }
    m_listener.Start(m_server.get());
    return bound;
}

void RpcServer::StopAccepting()
{
    m_listener.StopAccepting();
}

void RpcServer::Stop()
{
    if (m_server) {
        m_listener.StopAccepting();
        // Open connections are still relayed here, so running calls have up to two seconds to get
        // their replies out before they are cancelled.
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        m_server->Wait();
        m_listener.Stop();
        // Comes last, because the listener holds a raw pointer to the server.
        m_server.reset();
    }
}
