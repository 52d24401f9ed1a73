#include "gate/ConnectionGate.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {
constexpr uint64_t ListenTag = 1, WakeTag = 2;
// How often the deadlines of unproven connections are looked at.
constexpr int SweepMs = 250;

void Wake(int eventFd)
{
    uint64_t one = 1;
    if (eventFd >= 0 && write(eventFd, &one, sizeof one) < 0 && errno != EAGAIN)
        std::perror("connection gate: wake");
}
} // namespace

ConnectionGate::ConnectionGate(Limits limits, TransportFactory transport)
    : m_limits(limits), m_connects({limits.connectBurstPerAddress, limits.connectsPerSecondPerAddress}, {1e12, 1e12}),
      m_transport(transport ? std::move(transport) : [] { return std::make_unique<PlainTransport>(); })
{
}

ConnectionGate::~ConnectionGate()
{
    Stop();
}

int ConnectionGate::Bind(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (m_listen >= 0 || getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return 0;
    int listening = -1;
    for (addrinfo* a = found; a && listening < 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // SO_REUSEADDR only: with SO_REUSEPORT a second server would share the port and take part
        // of the players instead of failing to start.
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1024) == 0)
            listening = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
    if (listening < 0)
        return 0;
    Adopt(listening);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

void ConnectionGate::Adopt(int listening)
{
    std::lock_guard lock(m_listenMutex);
    m_listen = listening;
}

void ConnectionGate::Start(Admit admit, Evict evict, Refuse refuse)
{
    if (m_listen < 0 || m_thread.joinable())
        return;
    m_admit = std::move(admit);
    m_evict = std::move(evict);
    m_refuse = std::move(refuse);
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

void ConnectionGate::StopAccepting()
{
    std::lock_guard lock(m_listenMutex);
    if (m_listen >= 0)
        close(m_listen);
    m_listen = -1;
}

void ConnectionGate::Stop()
{
    StopAccepting();
    if (m_thread.joinable()) {
        m_stopping = true;
        Wake(m_wake);
        m_thread.join();
    }
    for (int* fd : {&m_epoll, &m_wake}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void ConnectionGate::Run()
{
    epoll_event events[8];
    while (true) {
        const int n = epoll_wait(m_epoll, events, 8, SweepMs);
        if (n < 0 && errno != EINTR)
            return;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 != WakeTag) {
                Accept();
                continue;
            }
            uint64_t count;
            if (read(m_wake, &count, sizeof count) < 0 && errno != EAGAIN)
                std::perror("connection gate: wake");
            if (m_stopping)
                return;
        }
        Sweep();
    }
}

void ConnectionGate::Accept()
{
    std::lock_guard listenLock(m_listenMutex);
    while (m_listen >= 0) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN, or out of descriptors: the next connection tries again
        }
        Admitted a;
        a.fd = fd;
        char text[INET6_ADDRSTRLEN] = {};
        if (peer.ss_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(peer).sin_addr, text, sizeof text);
            a.port = ntohs(reinterpret_cast<sockaddr_in&>(peer).sin_port);
        } else if (peer.ss_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
            a.port = ntohs(reinterpret_cast<sockaddr_in6&>(peer).sin6_port);
        }
        a.ip = text;
        a.source = RateLimiter::SourceOf(a.ip);
        std::vector<uint64_t> evicted;
        // An address that used up its ration of connections set up is refused here, and kept out
        // of the listening socket until it has one again.
        if (!m_connects.Has(a.source)) {
            Ban(ListenFilter::Of(peer), Clock::now() + TimeForAConnect());
            if (m_refuse)
                m_refuse(fd);
            close(fd);
            continue;
        }
        bool atAddressCap = false;
        {
            std::lock_guard lock(m_mutex);
            Source& source = m_sources[a.source];
            // At a cap, the oldest connection of that scope that has said nothing makes room, else
            // the oldest still unproven.
            if (source.open >= m_limits.maxConnectionsPerAddress)
                if (uint64_t e = EvictOldest(source.silent, source.unproven))
                    evicted.push_back(e);
            if (m_open >= m_limits.maxConnections)
                if (uint64_t e = EvictOldest(m_silent, m_unproven))
                    evicted.push_back(e);
            atAddressCap = source.open >= m_limits.maxConnectionsPerAddress;
            if (m_open >= m_limits.maxConnections || atAddressCap) {
                if (source.open == 0)
                    m_sources.erase(a.source);
                a.fd = -1;
            } else {
                a.slot = m_nextSlot++;
                const auto now = Clock::now();
                m_slots.emplace(a.slot,
                                Slot{.source = a.source, .since = now, .fd = fd, .key = ListenFilter::Of(peer)});
                ++source.open;
                ++m_open;
                source.unproven.emplace(now, a.slot);
                m_unproven.emplace(now, a.slot);
                source.silent.emplace(now, a.slot);
                m_silent.emplace(now, a.slot);
            }
        }
        for (uint64_t e : evicted)
            m_evict(e);
        if (a.fd < 0) {
            // Every connection of the address has proven itself: until the next sweep, it gets no
            // more through the listening socket either.
            if (atAddressCap)
                Ban(ListenFilter::Of(peer), Clock::now());
            if (m_refuse)
                m_refuse(fd);
            close(fd);
            continue;
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        a.transport = m_transport();
        m_admit(std::move(a));
    }
}

uint64_t ConnectionGate::EvictOldest(const Queue& silent, const Queue& unproven)
{
    // Under a churn of silent sockets a newcomer is the oldest silent one within milliseconds, often
    // before its owner's thread has read the hello that is already there. The descriptor may have
    // been closed by its owner and not yet released; a peek at whatever now has that number only
    // spares one connection that was going anyway.
    while (!silent.empty()) {
        const auto [since, slot] = *silent.begin();
        Slot& s = m_slots.at(slot);
        char byte;
        if (s.fd < 0 || recv(s.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
            break;
        MarkHeard(slot, s);
    }
    const Queue& queue = silent.empty() ? unproven : silent;
    if (queue.empty())
        return 0;
    const uint64_t slot = queue.begin()->second;
    Slot& s = m_slots.at(slot);
    Forget(slot, s);
    s.evicting = true;
    return slot;
}

void ConnectionGate::Forget(uint64_t slot, Slot& s)
{
    if (s.evicting)
        return;
    auto source = m_sources.find(s.source);
    if (!s.proven) {
        m_unproven.erase({s.since, slot});
        source->second.unproven.erase({s.since, slot});
    }
    if (!s.heard) {
        m_silent.erase({s.since, slot});
        source->second.silent.erase({s.since, slot});
    }
    source->second.calls -= s.calls;
    s.calls = 0;
    --m_open;
    if (--source->second.open <= 0)
        m_sources.erase(source);
}

ConnectionGate::Clock::duration ConnectionGate::TimeForAConnect() const
{
    const double perSecond = std::max(m_limits.connectsPerSecondPerAddress, 0.1);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / perSecond));
}

void ConnectionGate::Ban(std::optional<ListenFilter::Key> key, Clock::time_point until)
{
    if (!key || m_listen < 0)
        return;
    auto [it, added] = m_bans.try_emplace(*key, until);
    it->second = std::max(it->second, until);
    if (added)
        ApplyBans();
}

void ConnectionGate::ApplyBans()
{
    std::vector<ListenFilter::Key> keys;
    for (const auto& [key, until] : m_bans)
        keys.push_back(key);
    ListenFilter::Apply(m_listen, keys);
}

void ConnectionGate::Sweep()
{
    {
        std::vector<ListenFilter::Key> outOfRation;
        {
            std::lock_guard lock(m_mutex);
            outOfRation.swap(m_outOfRation);
        }
        std::lock_guard listenLock(m_listenMutex);
        const auto now = Clock::now();
        for (const ListenFilter::Key& key : outOfRation)
            Ban(key, now + TimeForAConnect());
        const size_t before = m_bans.size();
        std::erase_if(m_bans, [&](const auto& ban) { return ban.second <= now; });
        if (m_bans.size() != before && m_listen >= 0)
            ApplyBans();
    }
    std::vector<uint64_t> expired;
    {
        std::lock_guard lock(m_mutex);
        const auto due = Clock::now() - m_limits.unprovenTimeout;
        while (!m_unproven.empty() && m_unproven.begin()->first <= due)
            expired.push_back(EvictOldest({}, m_unproven));
    }
    for (uint64_t e : expired)
        m_evict(e);
}

void ConnectionGate::Heard(uint64_t slot)
{
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(slot);
    if (it != m_slots.end() && !it->second.evicting)
        MarkHeard(slot, it->second);
}

void ConnectionGate::MarkHeard(uint64_t slot, Slot& s)
{
    if (s.heard)
        return;
    s.heard = true;
    m_silent.erase({s.since, slot});
    m_sources.at(s.source).silent.erase({s.since, slot});
}

bool ConnectionGate::Proven(uint64_t slot)
{
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(slot);
    if (it == m_slots.end() || it->second.evicting)
        return false;
    Slot& s = it->second;
    MarkHeard(slot, s);
    if (!s.proven) {
        m_unproven.erase({s.since, slot});
        m_sources.at(s.source).unproven.erase({s.since, slot});
        s.proven = true;
    }
    return true;
}

void ConnectionGate::Unproven(uint64_t slot)
{
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(slot);
    if (it == m_slots.end() || it->second.evicting || !it->second.proven)
        return;
    Slot& s = it->second;
    s.proven = false;
    s.since = Clock::now();
    m_unproven.emplace(s.since, slot);
    m_sources.at(s.source).unproven.emplace(s.since, slot);
}

bool ConnectionGate::Ration(uint64_t slot)
{
    std::string source;
    std::optional<ListenFilter::Key> key;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_slots.find(slot);
        if (it == m_slots.end() || it->second.evicting)
            return false;
        source = it->second.source;
        key = it->second.key;
    }
    if (m_connects.Take(source) == RateLimiter::Verdict::Allowed)
        return true;
    if (key) {
        std::lock_guard lock(m_mutex);
        m_outOfRation.push_back(*key);
    }
    Wake(m_wake);
    return false;
}

bool ConnectionGate::Calls(uint64_t slot, int delta)
{
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(slot);
    if (it == m_slots.end() || it->second.evicting)
        return true;
    Source& source = m_sources.at(it->second.source);
    it->second.calls += delta;
    source.calls += delta;
    return delta <= 0 || source.calls <= m_limits.maxCallsPerAddress;
}

void ConnectionGate::Release(uint64_t slot)
{
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(slot);
    if (it == m_slots.end())
        return;
    Forget(slot, it->second);
    m_slots.erase(it);
}

int ConnectionGate::Open() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}
