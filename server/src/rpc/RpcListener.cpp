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
constexpr uint64_t WakeTag = ~uint64_t(0);

std::string AddressOf(const sockaddr_storage& peer)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
    return text;
}
} // namespace

RpcListener::RpcListener(Sessions& sessions, Limits limits) : m_sessions(sessions), m_limits(limits)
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
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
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
    if (m_listen < 0 || m_thread.joinable())
        return;
    m_server = server;
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    for (auto [fd, tag] : {std::pair{m_listen, ListenTag}, std::pair{m_wake, WakeTag}}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = tag;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e);
    }
    m_thread = std::thread([this] { Run(); });
}

void RpcListener::StopAccepting()
{
    std::lock_guard lock(m_listenMutex);
    if (m_listen >= 0)
        close(m_listen);
    m_listen = -1;
}

void RpcListener::Stop()
{
    StopAccepting();
    if (m_thread.joinable()) {
        uint64_t one = 1;
        if (write(m_wake, &one, sizeof one) < 0)
            std::perror("rpc listener: wake");
        m_thread.join();
    }
    for (auto& [watched, c] : m_connections) {
        m_sessions.Close(c.id, c.generation);
        close(watched);
    }
    m_connections.clear();
    m_perAddress.clear();
    m_open = 0;
    for (int* fd : {&m_epoll, &m_wake}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void RpcListener::Run()
{
    epoll_event events[64];
    while (true) {
        int n = epoll_wait(m_epoll, events, 64, -1);
        if (n < 0 && errno != EINTR)
            return;
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == WakeTag)
                return;
            if (tag == ListenTag)
                Accept();
            else
                Retire(static_cast<int>(tag));
        }
    }
}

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
        const int watched =
            accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (watched < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN, or out of descriptors: the next connection tries again
        }
        const std::string address = AddressOf(peer);
        int& fromAddress = m_perAddress[address];
        if (m_open >= m_limits.maxConnections || fromAddress >= m_limits.maxConnectionsPerAddress) {
            if (fromAddress == 0)
                m_perAddress.erase(address);
            close(watched);
            continue;
        }
        const int handed = NextDescriptor(watched);
        if (handed < 0) {
            if (fromAddress == 0)
                m_perAddress.erase(address);
            close(watched);
            continue;
        }
        int yes = 1;
        setsockopt(watched, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Connection c{"fd:" + std::to_string(handed), 0, address};
        // Opened before gRPC reads a byte, so no call of this connection can find an older binding.
        c.generation = m_sessions.Open(c.id);
        // Only hang-ups and errors are reported for a watch with no events: gRPC does the reading.
        epoll_event e{};
        e.events = 0;
        e.data.u64 = static_cast<uint64_t>(watched);
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, watched, &e) != 0) {
            m_sessions.Close(c.id, c.generation);
            close(handed);
            close(watched);
            continue;
        }
        ++fromAddress;
        ++m_open;
        m_connections.emplace(watched, std::move(c));
        grpc::AddInsecureChannelFromFd(m_server, handed);
    }
}

void RpcListener::Retire(int watched)
{
    auto it = m_connections.find(watched);
    if (it == m_connections.end())
        return;
    m_sessions.Close(it->second.id, it->second.generation);
    if (--m_perAddress[it->second.address] <= 0)
        m_perAddress.erase(it->second.address);
    --m_open;
    m_connections.erase(it);
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, watched, nullptr);
    close(watched);
}
