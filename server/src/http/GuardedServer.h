#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "gate/ConnectionGate.h"
#include "http/HttpLib.h"

// A cpp-httplib server whose connections cannot be held by clients that never finish a request.
// The library gives every accepted connection a worker thread for as long as the client keeps it
// open and waits for each read on its own; here the connection gate admits the connections (capped
// in total and per source address), one thread waits for all of them at once until a request's head
// (and a small body) has arrived whole, and only then does one of a fixed set of workers run it,
// with a deadline for the rest. Until its head is whole a connection is unproven in the gate, so it
// is closed at the head deadline and makes room for a newcomer when its address is full; workers
// are capped per source address, so no one address can occupy them all. The connection's bytes
// pass through its transport.
class GuardedServer : public httplib::Server
{
  public:
    struct Limits
    {
        std::chrono::milliseconds headTimeout{5000};     // from connecting or the previous answer
        std::chrono::milliseconds requestTimeout{30000}; // the rest: body, handler and answer
        std::chrono::milliseconds ioTimeout{5000};       // any single read or write of a worker
        size_t maxHeadBytes = 16 * 1024;
        size_t preReadBodyBytes = 64 * 1024; // bodies up to this arrive before a worker is used
        int maxConnections = 1024;
        int maxConnectionsPerAddress = 16;
        int workers = 8;
        int workersPerAddress = 2;
        int requestsPerConnection = 100;
    };

    // transport: what each connection's bytes pass through (plain when none is given).
    explicit GuardedServer(Limits limits, ConnectionGate::TransportFactory transport = {});
    ~GuardedServer() override;

    // Binds without SO_REUSEPORT, with a listen queue that holds a burst of connections.
    bool Bind(const std::string& host, int port);
    void Start();
    // No new connections, and every open one closed, the ones being answered included.
    void Stop();

    int OpenConnections() const;

  private:
    struct Connection;
    class Stream;
    using Clock = std::chrono::steady_clock;

    void Admit(ConnectionGate::Admitted a);
    void CloseConnections();
    void RunWaiter();
    void RunWorker();
    void Watch(std::unique_ptr<Connection> c);
    // True once a whole request has arrived; the socket is closed when the client is gone.
    bool ReadHead(Connection& c);
    // A head is whole: a worker takes it, unless the gate is already closing the connection.
    void Proven(std::unique_ptr<Connection> c);
    bool Ready(Connection& c) const;
    // More than a head may hold received before a head that fits has ended.
    bool HeadTooLarge(const Connection& c) const;
    void Dispatch(std::unique_ptr<Connection> c);
    void Serve(std::unique_ptr<Connection> c);
    void Release(Connection& c);
    void WakeWaiter();

    Limits m_limits;
    ConnectionGate m_gate;
    int m_epoll = -1;
    int m_wake = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    bool m_stop = false;
    bool m_closeAll = false;
    int m_open = 0;
    std::unordered_map<std::string, int> m_busy;         // connections a worker is answering
    std::vector<uint64_t> m_evicted;                     // slots the gate wants closed
    std::vector<std::unique_ptr<Connection>> m_returned; // back from workers
    std::deque<std::unique_ptr<Connection>> m_ready;     // whole requests for the workers
    std::vector<int> m_serving;                          // sockets the workers hold

    std::unordered_map<int, std::unique_ptr<Connection>> m_waiting; // the waiter thread's own, by socket
    std::thread m_waiter;
    std::vector<std::thread> m_workers;
};
