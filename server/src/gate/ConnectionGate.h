#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "gate/Transport.h"
#include "http/RateLimiter.h"

// Admits the TCP connections of one port, for the game's relay and the HTTP services alike: one
// thread accepts, counts connections in total and per source address (an IPv4 address, or the /64
// of an IPv6 one), and gives each a slot. A connection is unproven until its server says it has
// proven itself (signed in, or sent a whole request) and again when it waits for its next request.
// Unproven connections cannot hold a place: when a cap is reached the oldest unproven connection of
// that scope makes room for the newcomer, and none stays unproven longer than its deadline, so idle
// or half-open connections lock no address out, and a shared address with many honest players
// still gets in. Calls in flight are counted per source address too, and new connections are
// rationed per address.
class ConnectionGate
{
  public:
    struct Limits
    {
        int maxConnections = 4096;
        int maxConnectionsPerAddress = 64;
        int maxCallsPerAddress = 512;
        std::chrono::milliseconds unprovenTimeout{30000};
        // Connections one address may have its server set up (Ration): a burst, then so many a
        // second, so one that reconnects without end is slowed to this; while it has none left,
        // its new connections are refused as they come. Connections that send nothing take none.
        double connectBurstPerAddress = 128;
        double connectsPerSecondPerAddress = 32;
    };
    using Clock = std::chrono::steady_clock;

    struct Admitted
    {
        uint64_t slot = 0;
        int fd = -1; // non-blocking; the owner closes it and then calls Release
        std::string ip;
        int port = 0;
        std::string source; // what the per-address limits count
        std::unique_ptr<Transport> transport;
    };
    using Admit = std::function<void(Admitted)>;
    // The owner closes the connection of this slot (any thread may call it) and then calls Release.
    using Evict = std::function<void(uint64_t slot)>;
    using TransportFactory = std::function<std::unique_ptr<Transport>()>;
    // Says why to a connection refused at a cap, before the gate closes it (best effort).
    using Refuse = std::function<void(int fd)>;

    explicit ConnectionGate(Limits limits, TransportFactory transport = {});
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // Binds host:port without SO_REUSEPORT (port 0 picks one); the bound port, 0 on failure.
    int Bind(const std::string& host, int port);
    // Accepts on a socket already listening (the gate closes it).
    void Adopt(int listening);
    void Start(Admit admit, Evict evict, Refuse refuse = {});
    // No new connections; the admitted ones are left to their owner.
    void StopAccepting();
    void Stop();

    // The connection proved itself: no deadline and never evicted. False when it is being evicted.
    bool Proven(uint64_t slot);
    // Waiting again: unproven from now on.
    void Unproven(uint64_t slot);
    // The connection is about to cost its server its setup: false when its address has opened more
    // than its share of connections lately.
    bool Ration(uint64_t slot);
    // The connection's calls in flight changed by delta; false when its address is over its limit.
    bool Calls(uint64_t slot, int delta);
    void Release(uint64_t slot);

    int Open() const;
    const Limits& limits() const { return m_limits; }

  private:
    struct Slot
    {
        std::string source;
        Clock::time_point since;
        bool proven = false;
        bool evicting = false;
        int calls = 0;
    };
    struct Source
    {
        int open = 0;
        int calls = 0;
        std::set<std::pair<Clock::time_point, uint64_t>> unproven;
    };
    using Queue = std::set<std::pair<Clock::time_point, uint64_t>>;

    void Run();
    void Accept();
    void Sweep();
    // Takes the slot out of the counts and the queues (the mutex held).
    void Forget(uint64_t slot, Slot& s);
    // Marks the oldest unproven of the queue for eviction; its slot, 0 when none (the mutex held).
    uint64_t EvictOldest(const Queue& queue);

    Limits m_limits;
    RateLimiter m_connects;
    TransportFactory m_transport;
    Admit m_admit;
    Evict m_evict;
    Refuse m_refuse;
    std::mutex m_listenMutex; // the listening socket may close while the acceptor accepts
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1;
    mutable std::mutex m_mutex;
    uint64_t m_nextSlot = 1;
    int m_open = 0;
    std::unordered_map<uint64_t, Slot> m_slots;
    std::unordered_map<std::string, Source> m_sources;
    Queue m_unproven;
    std::thread m_thread;
};
