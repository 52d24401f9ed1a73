/*
 * Carries bytes between players' TCP sockets and gRPC. The acceptor thread takes a socket, counts
 * it against the limits, makes a socket pair, opens the id in Sessions, gives one end to gRPC and
 * passes the rest to a Relay in turn. From then on that relay alone reads, writes and closes the
 * connection, with a bounded buffer for each direction. Released undoes the counting and the
 * Sessions entry when a connection ends. Bind comes before Start, and Stop ends the acceptor
 * before the relays it feeds.
 */
#include "rpc/RpcListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

#include "rpc/Sessions.h"

namespace {
constexpr uint64_t ListenTag = ~uint64_t(0) - 1;
// Must differ from a relay's connection tags, which are key * 2 plus a side bit; with keys
// counting up from 1 they stay far below the top of the range.
constexpr uint64_t WakeTag = ~uint64_t(0);
constexpr size_t ReadChunk = 64 * 1024;
constexpr size_t MaxPending = 256 * 1024; // one direction's bytes waiting for the other side

std::string AddressOf(const sockaddr_storage& peer)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
    return text;
}

void Wake(int eventFd)
{
    uint64_t one = 1;
    // EAGAIN means the eventfd's counter is at its maximum; the descriptor is then readable
    // already and the thread wakes anyway.
    if (write(eventFd, &one, sizeof one) < 0 && errno != EAGAIN)
        std::perror("rpc listener: wake");
}
} // namespace

// One relayed client. No destructor closes its sockets, so whoever drops it must first call
// Released and close both descriptors.
struct RpcListener::Connection
{
    Connection(Http2Guard::Limits limits) : guard(limits) {}

    int client = -1; // the player's TCP socket
    int server = -1; // our end of the pair whose other end gRPC reads
    std::string id;
    // 0 until Sessions::Open has run; Released then skips the Sessions part.
    uint64_t generation = 0;
    std::string address;
    Http2Guard guard;
    std::string toServer, toClient;
    uint32_t clientEvents = 0, serverEvents = 0;
    uint64_t key = 0; // in its relay
};

// One epoll thread relaying a share of the connections.
class RpcListener::Relay
{
  public:
    explicit Relay(RpcListener& owner) : m_owner(owner)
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
        // The thread is gone, so m_incoming needs no lock now. These connections are already
        // counted and open in Sessions but never reached m_connections, so the loop below would
        // miss them.
        for (auto& c : m_incoming) {
            m_owner.Released(*c);
            close(c->client);
            close(c->server);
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

  private:
    void Run()
    {
        epoll_event events[64];
        while (true) {
            const int n = epoll_wait(m_epoll, events, 64, -1);
            if (n < 0 && errno != EINTR)
                return;
            for (int i = 0; i < n; ++i) {
                const uint64_t tag = events[i].data.u64;
                if (tag == WakeTag) {
                    if (!TakeIncoming())
                        return;
                    continue;
                }
                // One batch can hold events for both sockets of a connection that the first event
                // closed. Looking up the key skips the second, and as keys are not reused it
                // cannot hit a newer connection.
                auto it = m_connections.find(tag >> 1);
                if (it != m_connections.end())
                    Serve(*it->second, (tag & 1) != 0, events[i].events);
            }
        }
    }

    // False when the relay is stopping.
    bool TakeIncoming()
    {
        uint64_t count;
        // Resets the counter before the list is taken: an Add that comes later raises it again, so
        // its connection is not left waiting. Several wakes may merge into one, which is why the
        // whole list is swapped out.
        if (read(m_wake, &count, sizeof count) < 0 && errno != EAGAIN)
            std::perror("rpc listener: wake");
        std::vector<std::unique_ptr<Connection>> incoming;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return false;
            incoming.swap(m_incoming);
        }
        for (auto& c : incoming) {
            c->key = m_nextKey++;
            for (bool serverSide : {false, true}) {
                epoll_event e{};
                e.events = EPOLLIN | EPOLLRDHUP;
                // Key 5 gives tag 10 for the client socket and 11 for the server side; Run splits
                // it with tag >> 1 and tag & 1.
                e.data.u64 = (c->key << 1) | (serverSide ? 1 : 0);
                epoll_ctl(m_epoll, EPOLL_CTL_ADD, serverSide ? c->server : c->client, &e);
            }
            c->clientEvents = c->serverEvents = EPOLLIN | EPOLLRDHUP;
            m_connections.emplace(c->key, std::move(c));
        }
        return true;
    }

    // Moves what one side sent to the other; closes the connection when either side is done or the
    // client broke a limit.
    void Serve(Connection& c, bool serverSide, uint32_t events)
    {
        bool open = true;
        if (events & EPOLLOUT)
            open = Flush(serverSide ? c.server : c.client, serverSide ? c.toServer : c.toClient);
        if (open && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
            open = serverSide ? Pass(c, c.server, c.client, c.toClient, false)
                              : Pass(c, c.client, c.server, c.toServer, true);
        if (!open) {
            Close(c);
            return;
        }
        Watch(c);
    }

    // Moves bytes from one socket towards the other until the source runs dry or pending is full;
    // false tells Serve to close the connection, also at end of stream.
    bool Pass(Connection& c, int from, int to, std::string& pending, bool fromClient)
    {
        // Checked before the read, so the buffer can pass the bound by almost one chunk: 262,143
        // waiting bytes still allow a read of 65,536, which makes 327,679.
        while (pending.size() < MaxPending) {
            const ssize_t n = recv(from, m_buffer, sizeof m_buffer, 0);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            if (fromClient) {
                // The guard sees the chunk before it is queued, so one that it refuses does not
                // reach gRPC.
                if (!c.guard.FromClient(m_buffer, static_cast<size_t>(n)))
                    return false;
            } else {
                c.guard.FromServer(m_buffer, static_cast<size_t>(n));
            }
            pending.append(m_buffer, static_cast<size_t>(n));
            if (!Flush(to, pending))
                return false;
            // A short read means the socket was most likely drained. If more has arrived since,
            // the level-triggered epoll reports it again, so stopping here loses nothing.
            if (static_cast<size_t>(n) < sizeof m_buffer)
                return true;
        }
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
        // out waits to be written to fd; in is what fd has sent and the other side has not taken.
        // With 300,000 bytes in toServer the client is no longer read, so TCP slows the player
        // down until gRPC catches up.
        auto update = [&](int fd, uint32_t& current, const std::string& out, const std::string& in, bool serverSide) {
            const uint32_t reading = EPOLLIN | EPOLLRDHUP, writing = EPOLLOUT;
            const uint32_t wanted = (in.size() < MaxPending ? reading : 0) | (out.empty() ? 0 : writing);
            if (wanted == current)
                return;
            epoll_event e{};
            e.events = wanted;
            e.data.u64 = (c.key << 1) | (serverSide ? 1 : 0);
            epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &e);
            current = wanted;
        };
        update(c.client, c.clientEvents, c.toClient, c.toServer, false);
        update(c.server, c.serverEvents, c.toServer, c.toClient, true);
    }

    void Close(Connection& c)
    {
        // Sessions first: once the sockets close, gRPC may hand the id to someone else.
        m_owner.Released(c);
        close(c.client);
        close(c.server);
        m_connections.erase(c.key); // c is gone after this
    }

    RpcListener& m_owner;
    int m_epoll = -1;
    int m_wake = -1;
    std::mutex m_mutex;
    bool m_stop = false;
    std::vector<std::unique_ptr<Connection>> m_incoming;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> m_connections;
    uint64_t m_nextKey = 1;
    char m_buffer[ReadChunk];
    std::thread m_thread;
};

RpcListener::RpcListener(Sessions& sessions, Limits limits) : m_sessions(sessions), m_limits(limits)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // A limit of 65,536 makes the range for gRPC's ends start at 1024, a limit of 1,024 makes it
    // start at 256.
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
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (m_listen >= 0 || getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return 0;
    for (addrinfo* a = found; a && m_listen < 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // SO_REUSEADDR only: with SO_REUSEPORT a second server would share the port and take part
        // of the players instead of failing to start.
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1024) == 0)
            m_listen = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
    if (m_listen < 0)
        return 0;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

void RpcListener::Start(grpc::Server* server)
{
    if (m_listen < 0 || m_acceptor.joinable())
        return;
    m_server = server;
    // A quarter of the hardware threads, held between 1 and 4: 8 give 2 relays, 64 give 4, and 0,
    // meaning unknown, gives 1.
    const unsigned relays = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
    for (unsigned i = 0; i < relays; ++i)
        m_relays.push_back(std::make_unique<Relay>(*this));
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    for (auto [fd, tag] : {std::pair{m_listen, ListenTag}, std::pair{m_wake, WakeTag}}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = tag;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e);
    }
    m_acceptor = std::thread([this] { RunAcceptor(); });
}

void RpcListener::StopAccepting()
{
    // Accept holds the same lock for its whole loop, so the descriptor cannot be closed, and its
    // number reused, between the check of m_listen and accept4. The -1 set below ends that loop.
    std::lock_guard lock(m_listenMutex);
    if (m_listen >= 0)
        close(m_listen);
    m_listen = -1;
}

void RpcListener::Stop()
{
    // The acceptor is joined first because it adds to m_relays; clearing them then joins their
    // threads and closes their connections. A further call finds nothing left to do, so the
    // destructor may repeat it.
    StopAccepting();
    if (m_acceptor.joinable()) {
        Wake(m_wake);
        m_acceptor.join();
    }
    m_relays.clear();
    for (int* fd : {&m_epoll, &m_wake}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void RpcListener::RunAcceptor()
{
    epoll_event events[8];
    while (true) {
        const int n = epoll_wait(m_epoll, events, 8, -1);
        if (n < 0 && errno != EINTR)
            return;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 == WakeTag)
                return;
            Accept();
        }
    }
}

// Duplicates the socket onto the lowest free number at or above the cursor, then moves the cursor
// past it: after 1024 comes 1025, and past the limit it returns to the start of the range. The
// second attempt covers a failure near the top while lower numbers are free.
int RpcListener::NextDescriptor(int socket)
{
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

void RpcListener::Accept()
{
    std::lock_guard lock(m_listenMutex);
    while (m_listen >= 0) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int client = accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN, or out of descriptors: the next connection tries again
        }
        auto c = std::make_unique<Connection>(m_limits.frames);
        c->client = client;
        c->address = AddressOf(peer);
        {
            std::lock_guard count(m_addressMutex);
            // operator[] makes a zero entry for a new address; a refusal takes it out again, so
            // refused clients do not grow the map.
            int& fromAddress = m_perAddress[c->address];
            if (m_open >= m_limits.maxConnections || fromAddress >= m_limits.maxConnectionsPerAddress) {
                if (fromAddress == 0)
                    m_perAddress.erase(c->address);
                close(client);
                continue;
            }
            ++fromAddress;
            ++m_open;
        }
        int pair[2];
        int handed = -1;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) == 0) {
            // gRPC gets the duplicate, so the original end is closed. Were it left open, the relay
            // would not see end of stream when gRPC closes its own.
            handed = NextDescriptor(pair[1]);
            close(pair[1]);
            c->server = pair[0];
        }
        if (handed < 0) {
            Released(*c);
            if (c->server >= 0)
                close(c->server);
            close(client);
            continue;
        }
        int yes = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        c->id = "fd:" + std::to_string(handed);
        // Opened before gRPC reads a byte, so no call of this connection can find an older binding.
        c->generation = m_sessions.Open(c->id);
        grpc::AddInsecureChannelFromFd(m_server, handed);
        m_relays[m_nextRelay++ % m_relays.size()]->Add(std::move(c));
    }
}

// Must run once for a counted connection, since a second call would lower the counts twice. m_open
// changes only under m_addressMutex; it is atomic for OpenConnections, which reads it without the
// lock.
void RpcListener::Released(const Connection& c)
{
    if (c.generation != 0)
        m_sessions.Close(c.id, c.generation);
    std::lock_guard lock(m_addressMutex);
    auto it = m_perAddress.find(c.address);
    if (it != m_perAddress.end() && --it->second <= 0)
        m_perAddress.erase(it);
    --m_open;
}
