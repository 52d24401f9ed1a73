#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "gate/ListenFilter.h"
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
// rationed per address. An address refused at accept (out of its ration, or at its cap with every
// connection proven) is kept out of the listening socket for a while (ListenFilter), so one that
// reconnects without end does not keep the acceptor busy with sockets it only closes.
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

    // The peer has said something its transport took (a TLS hello, say): at a cap, connections that
    // have said nothing at all make room first, so a churn of silent sockets from one address cannot
    // take a newcomer's slot while its handshake is under way. Its deadline stays.
    void Heard(uint64_t slot);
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
        int fd = -1;
        bool proven = false;
        bool heard = false;
        bool evicting = false;
        int calls = 0;
        std::optional<ListenFilter::Key> key;
    };
    struct Source
    {
        int open = 0;
        int calls = 0;
        std::set<std::pair<Clock::time_point, uint64_t>> unproven;
        std::set<std::pair<Clock::time_point, uint64_t>> silent; // unproven and never heard
    };
    using Queue = std::set<std::pair<Clock::time_point, uint64_t>>;

    void Run();
    void Accept();
    void Sweep();
    // Keeps the source out until `until` (the listening mutex held).
    void Ban(std::optional<ListenFilter::Key> key, Clock::time_point until);
    void ApplyBans();
    Clock::duration TimeForAConnect() const;
    // Takes the slot out of the counts and the queues (the mutex held).
    void Forget(uint64_t slot, Slot& s);
    // Marks the oldest of the silent queue, else of the unproven one, for eviction; its slot, 0 when
    // none (the mutex held). A silent connection whose first bytes already wait in its socket has
    // spoken, even if its owner has not read them yet, and is not taken as silent.
    uint64_t EvictOldest(const Queue& silent, const Queue& unproven);
    // Takes the slot out of the silent queues (the mutex held).
    void MarkHeard(uint64_t slot, Slot& s);

    Limits m_limits;
    RateLimiter m_connects;
    TransportFactory m_transport;
    Admit m_admit;
    Evict m_evict;
    Refuse m_refuse;
    std::mutex m_listenMutex;                              // the listening socket may close while the acceptor accepts
    std::map<ListenFilter::Key, Clock::time_point> m_bans; // the listening mutex held
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1;
    mutable std::mutex m_mutex;
    uint64_t m_nextSlot = 1;
    int m_open = 0;
    std::unordered_map<uint64_t, Slot> m_slots;
    std::unordered_map<std::string, Source> m_sources;
    Queue m_unproven;
    Queue m_silent;
    // Addresses out of their ration when a connection of theirs was set up: the acceptor keeps them
    // out from its next wake-up.
    std::vector<ListenFilter::Key> m_outOfRation;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
