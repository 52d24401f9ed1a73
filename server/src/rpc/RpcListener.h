#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gate/ConnectionGate.h"
#include "rpc/Http2Guard.h"

namespace grpc {
class Server;
}
class Sessions;

// Takes the game port's connections from the connection gate, because gRPC neither tells when a
// connection closes nor bounds what one connection may queue. Each client socket is relayed to gRPC
// through a socket pair: relay threads pass the bytes on through the connection's transport, an
// Http2Guard watches the frames, and a connection that breaks its limits is closed, and so is one
// whose replies have waited on the client for longer than the stall timeout (a window it never
// opens, or a reader that stopped). The connection id ("fd:N", the peer gRPC reports for its end of
// the pair) is opened in Sessions before gRPC reads a byte and closed before the sockets are; once
// it is bound to a player the gate counts it as proven. gRPC's end gets a descriptor number that
// moves on with each connection, so an id comes back only after thousands of other connections.
class RpcListener
{
  public:
    struct Limits
    {
        int maxConnections = 4096;
        int maxConnectionsPerAddress = 64;
        int maxCallsPerAddress = 512;
        std::chrono::milliseconds unsignedTimeout{30000}; // a connection that has not signed in
        double connectBurstPerAddress = 128;              // connections handed to gRPC, then
        double connectsPerSecondPerAddress = 32;          // so many a second
        std::chrono::milliseconds stallTimeout{5000};     // replies waiting on the client
        Http2Guard::Limits frames;
    };

    RpcListener(Sessions& sessions, Limits limits, ConnectionGate::TransportFactory transport = {});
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

    void Admit(ConnectionGate::Admitted admitted);
    int NextDescriptor(int socket);
    void Released(const Connection& c);

    Sessions& m_sessions;
    Limits m_limits;
    ConnectionGate m_gate;
    grpc::Server* m_server = nullptr;
    std::mutex m_descriptorMutex; // relays hand connections to gRPC at once
    int m_cursor = 0, m_firstDescriptor = 0, m_descriptorLimit = 0;
    std::atomic<int> m_open{0};
    std::mutex m_slotMutex;
    std::unordered_map<std::string, uint64_t> m_slots; // the gate's slot of each connection id
    uint64_t m_watch = 0;
    std::vector<std::unique_ptr<Relay>> m_relays;
};
