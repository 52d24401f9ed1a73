#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace grpc {
class Server;
}
class Sessions;

// Accepts the game port's TCP connections and hands each to gRPC, which has no connection-closed
// event for a synchronous server. The listener keeps a duplicate of every socket: gRPC shuts a
// connection down when it ends, the duplicate reports that, and the connection is closed in Sessions
// before its socket is released. gRPC gets its descriptor from a number that moves on with each
// connection, so the id a connection is known by ("fd:N", as gRPC reports the peer) comes back only
// after thousands of other connections.
class RpcListener
{
  public:
    struct Limits
    {
        int maxConnections = 4096;
        int maxConnectionsPerAddress = 64;
    };

    RpcListener(Sessions& sessions, Limits limits);
    ~RpcListener();
    RpcListener(const RpcListener&) = delete;
    RpcListener& operator=(const RpcListener&) = delete;

    // Binds host:port without SO_REUSEPORT (port 0 picks one); the bound port, 0 on failure.
    int Bind(const std::string& host, int port);
    // Starts accepting for this server; it must outlive Stop().
    void Start(grpc::Server* server);
    // No new connections; the open ones are still watched. Call before the gRPC server shuts down.
    void StopAccepting();
    // Stops watching and closes every connection in Sessions.
    void Stop();

    int OpenConnections() const { return m_open.load(); }

  private:
    struct Connection
    {
        std::string id;
        uint64_t generation = 0;
        std::string address;
    };

    void Run();
    void Accept();
    void Retire(int watched);
    int NextDescriptor(int socket);

    Sessions& m_sessions;
    Limits m_limits;
    grpc::Server* m_server = nullptr;
    std::mutex m_listenMutex; // the listening socket may close while the thread accepts
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1;
    int m_cursor = 0, m_firstDescriptor = 0, m_descriptorLimit = 0;
    std::unordered_map<int, Connection> m_connections; // by the listener's own duplicate
    std::unordered_map<std::string, int> m_perAddress;
    std::atomic<int> m_open{0};
    std::thread m_thread;
};
