#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rpc/Http2Guard.h"

namespace grpc {
class Server;
}
class Sessions;

// Accepts the game port's TCP connections itself, because a synchronous gRPC server neither tells
// when a connection closes nor bounds what one connection may queue. Each client socket is relayed
// to gRPC through a socket pair: relay threads pass the bytes on, an Http2Guard watches the frames,
// and a connection that breaks its limits is closed. The connection id ("fd:N", the peer gRPC
// reports for its end of the pair) is opened in Sessions before gRPC reads a byte and closed before
// the sockets are. gRPC's end gets a descriptor number that moves on with each connection, so an id
// comes back only after thousands of other connections.
class RpcListener
{
  public:
    struct Limits
    {
        int maxConnections = 4096;
        int maxConnectionsPerAddress = 64;
        Http2Guard::Limits frames;
    };

    RpcListener(Sessions& sessions, Limits limits);
    ~RpcListener();
    RpcListener(const RpcListener&) = delete;
    RpcListener& operator=(const RpcListener&) = delete;

    // Binds host:port without SO_REUSEPORT (port 0 picks one); the bound port, 0 on failure.
    int Bind(const std::string& host, int port);
    // Starts accepting for this server; it must outlive Stop().
    void Start(grpc::Server* server);
    // No new connections; the open ones are still relayed. Call before the gRPC server shuts down.
    void StopAccepting();
    // Closes every connection, in Sessions too.
    void Stop();

    int OpenConnections() const { return m_open.load(); }

  private:
    struct Connection;
    class Relay;

    void RunAcceptor();
    void Accept();
    int NextDescriptor(int socket);
    void Released(const Connection& c);

    Sessions& m_sessions;
    Limits m_limits;
    grpc::Server* m_server = nullptr;
    std::mutex m_listenMutex; // the listening socket may close while the acceptor accepts
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1;
    int m_cursor = 0, m_firstDescriptor = 0, m_descriptorLimit = 0;
    std::mutex m_addressMutex;
    std::unordered_map<std::string, int> m_perAddress;
    std::atomic<int> m_open{0};
    std::vector<std::unique_ptr<Relay>> m_relays;
    size_t m_nextRelay = 0;
    std::thread m_acceptor;
};
