#include "rpc/RpcListener.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <grpcpp/server.h>
#include <grpcpp/server_posix.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "rpc/Sessions.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr uint64_t WakeTag = ~uint64_t(0);
constexpr size_t ReadChunk = 64 * 1024;
constexpr size_t MaxPending = 64 * 1024; // one direction's bytes waiting for the other side
constexpr auto TickEvery = std::chrono::milliseconds(250);

void Wake(int eventFd)
{
    uint64_t one = 1;
    // EAGAIN means the eventfd's counter is at its maximum; the descriptor is then readable
    // already and the thread wakes anyway.
    if (write(eventFd, &one, sizeof one) < 0 && errno != EAGAIN)
        std::perror("rpc listener: wake");
}
} // namespace

struct RpcListener::Connection
{
    explicit Connection(Http2Guard::Limits limits) : guard(limits) {}

    uint64_t slot = 0; // in the gate, and the key in its relay
    int client = -1;   // the player's TCP socket
    int server = -1;   // our end of the pair whose other end gRPC reads
    std::string id;
    uint64_t generation = 0;
    std::unique_ptr<Transport> transport;
    Http2Guard guard;
    std::string toServer, toClient;
    uint32_t clientEvents = 0, serverEvents = 0;
    int calls = 0;                     // as last told to the gate
    bool heard = false;                // the gate knows the client has said something
    Clock::time_point bufferedSince{}; // bytes waiting for the client's socket since, or none
    Clock::time_point blockedSince{};  // replies waiting for the client's window since, or none
    Clock::time_point lastSent{};      // bytes last went out to the client
};

// One epoll thread relaying a share of the connections.
class RpcListener::Relay
{
  public:
    Relay(RpcListener& owner) : m_owner(owner)
    {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = WakeTag;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &e);
        m_thread = std::thread([this] { Run(); });
    }

    ~Relay()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        Wake(m_wake);
        m_thread.join();
        for (auto& c : m_incoming) {
            m_owner.Released(*c);
            close(c->client);
        }
        while (!m_connections.empty())
            Close(*m_connections.begin()->second);
        close(m_epoll);
        close(m_wake);
    }

    void Add(std::unique_ptr<Connection> c)
    {
        {
            std::lock_guard lock(m_mutex);
            m_incoming.push_back(std::move(c));
        }
        Wake(m_wake);
    }

    // From any thread: the gate wants this connection's place.
    void Evict(uint64_t slot)
    {
        {
            std::lock_guard lock(m_mutex);
            m_evicted.push_back(slot);
        }
        Wake(m_wake);
    }

  private:
    void Run()
    {
        epoll_event events[64];
        auto nextTick = Clock::now() + TickEvery;
        while (true) {
            const int wait = static_cast<int>(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count()));
            const int n = epoll_wait(m_epoll, events, 64, wait);
            if (n < 0 && errno != EINTR)
                return;
            for (int i = 0; i < n; ++i) {
                const uint64_t tag = events[i].data.u64;
                if (tag == WakeTag) {
                    if (!TakeIncoming())
                        return;
                    continue;
                }
                auto it = m_connections.find(tag >> 1);
                if (it != m_connections.end())
                    Serve(*it->second, (tag & 1) != 0, events[i].events);
            }
            const auto now = Clock::now();
            if (now >= nextTick) {
                Tick(now);
                nextTick = now + TickEvery;
            }
        }
    }

    // False when the relay is stopping.
    bool TakeIncoming()
    {
        uint64_t count;
        if (read(m_wake, &count, sizeof count) < 0 && errno != EAGAIN)
            std::perror("rpc listener: wake");
        std::vector<std::unique_ptr<Connection>> incoming;
        std::vector<uint64_t> evicted;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return false;
            incoming.swap(m_incoming);
            evicted.swap(m_evicted);
        }
        for (auto& c : incoming) {
            // gRPC gets the connection with its first bytes (HandOff): one that never sends any
            // costs no more than its socket.
            epoll_event e{};
            e.events = EPOLLIN | EPOLLRDHUP;
            e.data.u64 = c->slot << 1;
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, c->client, &e);
            c->clientEvents = EPOLLIN | EPOLLRDHUP;
            c->lastSent = Clock::now();
            const uint64_t slot = c->slot;
            m_connections.emplace(slot, std::move(c));
        }
        for (uint64_t slot : evicted) {
            auto it = m_connections.find(slot);
            if (it != m_connections.end())
                Close(*it->second);
        }
        return true;
    }

    // A connection whose replies have waited on the client for longer than the stall timeout is closed.
    void Tick(Clock::time_point now)
    {
        std::vector<Connection*> stalled;
        const auto overdue = [&](bool waiting, Clock::time_point& since, Clock::time_point progress) {
            if (!waiting) {
                since = {};
                return false;
            }
            if (since == Clock::time_point{})
                since = now;
            return now - std::max(since, progress) > m_owner.m_limits.stallTimeout;
        };
        for (auto& [slot, c] : m_connections)
            // Bytes the socket takes no more of, or replies the window leaves no room for, while the
            // client reads nothing, or opens no window.
            if (overdue(!c->toClient.empty(), c->bufferedSince, c->lastSent) ||
                overdue(c->guard.ReplyBlocked(), c->blockedSince, c->guard.LastWindowUpdate()))
                stalled.push_back(c.get());
        for (Connection* c : stalled)
            Close(*c);
    }

    // Moves what one side sent to the other; closes the connection when either side is done or the
    // client broke a limit.
    void Serve(Connection& c, bool serverSide, uint32_t events)
    {
        bool open = true;
        if (events & EPOLLOUT)
            open = serverSide ? Flush(c.server, c.toServer) : FlushToClient(c);
        if (open && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
            open = serverSide ? FromServer(c) : FromClient(c);
        if (open && static_cast<int>(c.guard.OpenStreams()) != c.calls) {
            const int delta = static_cast<int>(c.guard.OpenStreams()) - c.calls;
            c.calls += delta;
            // More calls in flight from this address than it may have: this connection goes.
            open = m_owner.m_gate.Calls(c.slot, delta);
        }
        if (!open) {
            Close(c);
            return;
        }
        Watch(c);
    }

    bool FromClient(Connection& c)
    {
        while (c.toServer.size() < MaxPending) {
            const ssize_t n = recv(c.client, m_buffer, sizeof m_buffer, 0);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            // Before the transport works on them: a TLS handshake takes a while, and a newcomer
            // still taken as silent meanwhile is the first to make room for the next socket.
            if (!c.heard) {
                c.heard = true;
                m_owner.m_gate.Heard(c.slot);
            }
            m_plain.clear();
            const size_t toClient = c.toClient.size();
            if (!c.transport->FromPeer(m_buffer, static_cast<size_t>(n), m_plain, c.toClient)) {
                // What the transport says on the way out (an alert, its answer to plaintext) goes first.
                FlushToClient(c);
                return false;
            }
            if (c.toClient.size() != toClient && !FlushToClient(c))
                return false;
            if (m_plain.empty())
                continue; // a handshake under way
            // gRPC gets the connection with its first bytes of the player's own: a TLS handshake
            // that never ends costs it nothing, and none of the address's ration.
            if (c.server < 0 && !HandOff(c))
                return false;
            if (!c.guard.Pass(m_plain.data(), m_plain.size(), c.toServer))
                return false;
            if (!Flush(c.server, c.toServer))
                return false;
            if (static_cast<size_t>(n) < sizeof m_buffer)
                return true;
        }
        return true;
    }

    bool FromServer(Connection& c)
    {
        while (c.toClient.size() < MaxPending) {
            const ssize_t n = recv(c.server, m_buffer, sizeof m_buffer, 0);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            c.guard.FromServer(m_buffer, static_cast<size_t>(n));
            if (!c.transport->FromServer(m_buffer, static_cast<size_t>(n), c.toClient) || !FlushToClient(c))
                return false;
            if (static_cast<size_t>(n) < sizeof m_buffer)
                return true;
        }
        return true;
    }

    // The connection's first bytes: it gets a socket pair whose other end gRPC reads, and an id in
    // Sessions. New connections are rationed per address here, so one that reconnects without end
    // costs gRPC no more than so many connections a second.
    bool HandOff(Connection& c)
    {
        if (!m_owner.m_gate.Ration(c.slot))
            return false;
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
            return false;
        const int handed = m_owner.NextDescriptor(pair[1]);
        close(pair[1]);
        c.server = pair[0];
        if (handed < 0)
            return false;
        c.id = "fd:" + std::to_string(handed);
        // Opened before gRPC reads a byte, so no call of this connection can find an older binding.
        c.generation = m_owner.m_sessions.Open(c.id);
        {
            std::lock_guard lock(m_owner.m_slotMutex);
            m_owner.m_slots[c.id] = c.slot;
        }
        grpc::AddInsecureChannelFromFd(m_owner.m_server, handed);
        epoll_event e{};
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.u64 = (c.slot << 1) | 1;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.server, &e);
        c.serverEvents = EPOLLIN | EPOLLRDHUP;
        return true;
    }

    bool FlushToClient(Connection& c)
    {
        const size_t before = c.toClient.size();
        if (!Flush(c.client, c.toClient))
            return false;
        if (c.toClient.size() < before)
            c.lastSent = Clock::now();
        return true;
    }

    // Sends what the socket takes now and keeps the rest in pending until EPOLLOUT. MSG_NOSIGNAL
    // turns a write to a closed peer into an error return instead of a SIGPIPE, which by default
    // ends the process.
    static bool Flush(int to, std::string& pending)
    {
        size_t sent = 0;
        while (sent < pending.size()) {
            const ssize_t n = send(to, pending.data() + sent, pending.size() - sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    break;
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        pending.erase(0, sent);
        return true;
    }

    // Reads a side only while what it sent before has gone on; waits to write while bytes wait.
    void Watch(Connection& c)
    {
        auto update = [&](int fd, uint32_t& current, const std::string& out, const std::string& in, bool serverSide) {
            const uint32_t reading = EPOLLIN | EPOLLRDHUP, writing = EPOLLOUT;
            const uint32_t wanted = (in.size() < MaxPending ? reading : 0) | (out.empty() ? 0 : writing);
            if (wanted == current)
                return;
            epoll_event e{};
            e.events = wanted;
            e.data.u64 = (c.slot << 1) | (serverSide ? 1 : 0);
            epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &e);
            current = wanted;
        };
        update(c.client, c.clientEvents, c.toClient, c.toServer, false);
        if (c.server >= 0)
            update(c.server, c.serverEvents, c.toServer, c.toClient, true);
    }

    void Close(Connection& c)
    {
        // Sessions first: once the sockets close, gRPC may hand the id to someone else.
        m_owner.Released(c);
        close(c.client);
        if (c.server >= 0)
            close(c.server);
        m_connections.erase(c.slot); // c is gone after this
    }

    RpcListener& m_owner;
    int m_epoll = -1;
    int m_wake = -1;
    std::mutex m_mutex;
    bool m_stop = false;
    std::vector<std::unique_ptr<Connection>> m_incoming;
    std::vector<uint64_t> m_evicted;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> m_connections;
    char m_buffer[ReadChunk];
    std::string m_plain;
    std::thread m_thread;
};

RpcListener::RpcListener(Sessions& sessions, Limits limits, ConnectionGate::TransportFactory transport)
    : m_sessions(sessions), m_limits(limits),
      m_gate(ConnectionGate::Limits{.maxConnections = limits.maxConnections,
                                    .maxConnectionsPerAddress = limits.maxConnectionsPerAddress,
                                    .maxCallsPerAddress = limits.maxCallsPerAddress,
                                    .unprovenTimeout = limits.unsignedTimeout,
                                    .connectBurstPerAddress = limits.connectBurstPerAddress,
                                    .connectsPerSecondPerAddress = limits.connectsPerSecondPerAddress},
             std::move(transport))
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    m_descriptorLimit = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20));
    // Numbers below this stay for everything else the process opens, which takes the lowest free one.
    m_firstDescriptor = m_descriptorLimit > 4096 ? 1024 : std::max(3, m_descriptorLimit / 4);
    m_cursor = m_firstDescriptor;
}

RpcListener::~RpcListener()
{
    Stop();
}

int RpcListener::Bind(const std::string& host, int port)
{
    return m_gate.Bind(host, port);
}

void RpcListener::Start(grpc::Server* server)
{
    if (!m_relays.empty())
        return;
    m_server = server;
    // A signed-in connection has proven itself: no deadline, and no newcomer takes its place.
    m_watch = m_sessions.Watch([this](const std::string& connection) {
        std::lock_guard lock(m_slotMutex);
        auto it = m_slots.find(connection);
        if (it != m_slots.end())
            m_gate.Proven(it->second);
    });
    const unsigned relays = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
    for (unsigned i = 0; i < relays; ++i)
        m_relays.push_back(std::make_unique<Relay>(*this));
    m_gate.Start([this](ConnectionGate::Admitted a) { Admit(std::move(a)); },
                 [this](uint64_t slot) { m_relays[slot % m_relays.size()]->Evict(slot); });
}

void RpcListener::StopAccepting()
{
    m_gate.StopAccepting();
}

void RpcListener::Stop()
{
    m_gate.Stop();
    m_relays.clear();
    if (m_watch != 0)
        m_sessions.Unwatch(m_watch);
    m_watch = 0;
}

int RpcListener::NextDescriptor(int socket)
{
    std::lock_guard lock(m_descriptorMutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = fcntl(socket, F_DUPFD_CLOEXEC, m_cursor);
        if (fd >= 0) {
            m_cursor = fd + 1 < m_descriptorLimit ? fd + 1 : m_firstDescriptor;
            return fd;
        }
        m_cursor = m_firstDescriptor;
    }
    return -1;
}

void RpcListener::Admit(ConnectionGate::Admitted a)
{
    auto c = std::make_unique<Connection>(m_limits.frames);
    c->slot = a.slot;
    c->client = a.fd;
    c->transport = std::move(a.transport);
    ++m_open;
    m_relays[c->slot % m_relays.size()]->Add(std::move(c));
}

void RpcListener::Released(const Connection& c)
{
    if (c.generation != 0) {
        m_sessions.Close(c.id, c.generation);
        std::lock_guard lock(m_slotMutex);
        auto it = m_slots.find(c.id);
        if (it != m_slots.end() && it->second == c.slot)
            m_slots.erase(it);
    }
    m_gate.Release(c.slot);
    --m_open;
}
