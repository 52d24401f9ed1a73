#include "http/GuardedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// All ones, which no socket number stored in the same epoll field can equal.
constexpr uint64_t WakeTag = ~uint64_t(0);

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return out;
}

std::string RefusalOf(const char* status)
{
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}
} // namespace

struct GuardedServer::Connection
{
    uint64_t slot = 0; // in the gate
    int sock = -1;
    std::string ip;
    int port = 0;
    std::string source; // what the per-address limits count
    std::unique_ptr<Transport> transport;
    std::string buffer; // received, not yet read by a request
    size_t consumed = 0;
    size_t scanned = 0; // where the search for the head's end goes on
    size_t needed = 0;  // bytes of head and pre-read body, once the head is whole
    std::string toPeer; // the transport's own bytes not sent yet
    int requests = 0;
    bool heard = false; // the gate knows the client has said something

    // Received bytes through the transport into the buffer; false when the connection must close.
    bool Received(const char* data, size_t size)
    {
        const bool open = transport->FromPeer(data, size, buffer, toPeer);
        // What the transport says on the way out (an alert, its answer to plaintext) goes first.
        SendPending();
        return open;
    }

    void SendPending()
    {
        if (toPeer.empty())
            return;
        const ssize_t n = send(sock, toPeer.data(), toPeer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            toPeer.erase(0, static_cast<size_t>(n));
    }

    // Best effort on a non-blocking socket: a client that reads nothing just sees the close.
    void Refuse(const char* status)
    {
        const std::string reply = RefusalOf(status);
        if (transport->FromServer(reply.data(), reply.size(), toPeer))
            SendPending();
    }
};

class GuardedServer::Stream : public httplib::Stream
{
  public:
    Stream(Connection& c, Clock::time_point deadline, std::chrono::milliseconds io)
        : m_c(c), m_deadline(deadline), m_io(io)
    {
    }

    // Bytes already buffered raise no poll event, so they are checked first; otherwise a fully
    // received request could wait for data that never comes.
    bool is_readable() const override { return m_c.consumed < m_c.buffer.size() || Wait(POLLIN); }
    bool is_writable() const override { return Wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_c.consumed >= m_c.buffer.size()) {
            m_c.buffer.clear();
            m_c.consumed = 0;
            // A transport may take several reads before it has bytes for the request.
            while (m_c.buffer.empty()) {
                if (!Wait(POLLIN))
                    return -1;
                char chunk[4096];
                const ssize_t n = recv(m_c.sock, chunk, sizeof chunk, 0);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (n <= 0)
                    return n;
                if (!m_c.Received(chunk, static_cast<size_t>(n)))
                    return -1;
            }
        }
        const size_t n = std::min(size, m_c.buffer.size() - m_c.consumed);
        std::memcpy(ptr, m_c.buffer.data() + m_c.consumed, n);
        m_c.consumed += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!m_c.transport->FromServer(ptr, size, m_c.toPeer))
            return -1;
        while (!m_c.toPeer.empty()) {
            if (!Wait(POLLOUT))
                return -1;
            const ssize_t n = send(m_c.sock, m_c.toPeer.data(), m_c.toPeer.size(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return -1;
            m_c.toPeer.erase(0, static_cast<size_t>(n));
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_c.ip;
        port = m_c.port;
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        char text[INET6_ADDRSTRLEN] = {};
        port = 0;
        // On failure the zeroed family matches neither branch, leaving an empty address and port
        // 0.
        if (getsockname(m_c.sock, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.ss_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(local).sin_addr, text, sizeof text);
            port = ntohs(reinterpret_cast<sockaddr_in&>(local).sin_port);
        } else if (local.ss_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6&>(local).sin6_addr, text, sizeof text);
            port = ntohs(reinterpret_cast<sockaddr_in6&>(local).sin6_port);
        }
        ip = text;
    }

    socket_t socket() const override { return m_c.sock; }

  private:
    // Each read or write waits at most the I/O timeout, and never past the request's deadline.
    bool Wait(short events) const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        // With 2 s left before the deadline and a 5 s I/O timeout the wait is 2 s; once the
        // deadline has passed it fails without polling.
        const auto wait = std::min(left, m_io);
        if (wait.count() <= 0)
            return false;
        pollfd p{m_c.sock, events, 0};
        int n;
        do
            n = poll(&p, 1, static_cast<int>(wait.count()));
        while (n < 0 && errno == EINTR);
        // A hang-up or error counts as ready, so the recv or send that follows reports it at once
        // instead of the wait running out.
        return n > 0 && !(p.revents & POLLNVAL) && (p.revents & (events | POLLHUP | POLLERR));
    }

    Connection& m_c;
    Clock::time_point m_deadline;
    std::chrono::milliseconds m_io;
};

GuardedServer::GuardedServer(Limits limits, ConnectionGate::TransportFactory transport)
    : m_limits(limits), m_gate(ConnectionGate::Limits{.maxConnections = limits.maxConnections,
                                                      .maxConnectionsPerAddress = limits.maxConnectionsPerAddress,
                                                      .unprovenTimeout = limits.headTimeout},
                               std::move(transport))
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = WakeTag;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &e);
    // The gate accepts, not the library, whose listening socket stays unset: the library takes
    // that for shutting down and stops writing streamed bodies, so it is given a descriptor that
    // is open for as long as this server is.
    svr_sock_ = m_wake;
    m_waiter = std::thread([this] { RunWaiter(); });
    for (int i = 0; i < std::max(1, m_limits.workers); ++i)
        m_workers.emplace_back([this] { RunWorker(); });
}

GuardedServer::~GuardedServer()
{
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    WakeWaiter();
    m_waiter.join();
    for (auto& w : m_workers)
        w.join();
    for (auto& [sock, c] : m_waiting)
        Release(*c);
    for (auto* list : {&m_returned})
        for (auto& c : *list)
            Release(*c);
    for (auto& c : m_ready)
        Release(*c);
    svr_sock_ = INVALID_SOCKET;
    close(m_epoll);
    close(m_wake);
}

bool GuardedServer::Bind(const std::string& host, int port)
{
    return m_gate.Bind(host, port) != 0;
}

void GuardedServer::Start()
{
    m_gate.Start([this](ConnectionGate::Admitted a) { Admit(std::move(a)); },
                 [this](uint64_t slot) {
                     {
                         std::lock_guard lock(m_mutex);
                         m_evicted.push_back(slot);
                     }
                     WakeWaiter();
                 },
                 [](int fd) {
                     const std::string reply = RefusalOf("503 Service Unavailable");
                     send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                 });
}

void GuardedServer::Stop()
{
    m_gate.Stop();
    CloseConnections();
}

void GuardedServer::WakeWaiter()
{
    uint64_t one = 1;
    // EAGAIN means the counter is full, so a wake is already pending and nothing is lost.
    if (write(m_wake, &one, sizeof one) < 0 && errno != EAGAIN)
        std::perror("http: wake");
}

int GuardedServer::OpenConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void GuardedServer::Admit(ConnectionGate::Admitted a)
{
    auto c = std::make_unique<Connection>();
    c->slot = a.slot;
    c->sock = a.fd;
    c->ip = a.ip;
    c->port = a.port;
    c->source = a.source;
    c->transport = std::move(a.transport);
    {
        std::lock_guard lock(m_mutex);
        ++m_open;
    }
    Watch(std::move(c));
}

// The only way to give a connection to the waiter, from the accepting thread or a worker; neither
// may touch m_waiting or the connection afterwards.
void GuardedServer::Watch(std::unique_ptr<Connection> c)
{
    {
        std::lock_guard lock(m_mutex);
        m_returned.push_back(std::move(c));
    }
    WakeWaiter();
}

void GuardedServer::RunWaiter()
{
    epoll_event events[64];
    while (true) {
        const int n = epoll_wait(m_epoll, events, 64, 100);
        std::vector<std::unique_ptr<Connection>> returned;
        std::vector<uint64_t> evicted;
        bool closeAll;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            returned.swap(m_returned);
            evicted.swap(m_evicted);
            closeAll = m_closeAll;
            m_closeAll = false;
        }
        for (auto& c : returned) {
            if (closeAll) {
                Release(*c);
            } else if (Ready(*c)) {
                // A request already whole behind the previous one goes straight back to the workers.
                Proven(std::move(c));
            } else if (HeadTooLarge(*c)) {
                c->Refuse("431 Request Header Fields Too Large");
                Release(*c);
            } else {
                epoll_event e{};
                e.events = EPOLLIN | EPOLLRDHUP;
                e.data.u64 = static_cast<uint64_t>(c->sock);
                epoll_ctl(m_epoll, EPOLL_CTL_ADD, c->sock, &e);
                m_waiting.emplace(c->sock, std::move(c));
            }
        }
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 == WakeTag) {
                uint64_t count;
                if (read(m_wake, &count, sizeof count) < 0 && errno != EAGAIN)
                    std::perror("http: wake");
                continue;
            }
            auto it = m_waiting.find(static_cast<int>(events[i].data.u64));
            if (it == m_waiting.end())
                continue;
            if (ReadHead(*it->second)) {
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second->sock, nullptr);
                Proven(std::move(it->second));
                m_waiting.erase(it);
            } else if (it->second->sock < 0) {
                m_waiting.erase(it);
            }
        }
        // Past their head deadline, or making room for a newcomer of a full address.
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (closeAll || std::find(evicted.begin(), evicted.end(), it->second->slot) != evicted.end()) {
                Release(*it->second);
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
}

bool GuardedServer::ReadHead(Connection& c)
{
    char chunk[4096];
    while (true) {
        const ssize_t n = recv(c.sock, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            Release(c);
            return false;
        }
        if (n < 0)
            return false;
        // Before the transport works on them (a TLS handshake takes a while): see the game's relay.
        if (c.requests == 0 && !c.heard) {
            c.heard = true;
            m_gate.Heard(c.slot);
        }
        if (!c.Received(chunk, static_cast<size_t>(n))) {
            Release(c);
            return false;
        }
        if (Ready(c))
            return true;
        if (HeadTooLarge(c)) {
            c.Refuse("431 Request Header Fields Too Large");
            Release(c);
            return false;
        }
    }
}

bool GuardedServer::HeadTooLarge(const Connection& c) const
{
    // needed stays 0 until a head of allowed size has ended. At the default limit 16384 bytes
    // without an end may still wait for more, while 16385 are refused.
    return c.needed == 0 && c.buffer.size() - c.consumed > m_limits.maxHeadBytes;
}

bool GuardedServer::Ready(Connection& c) const
{
    if (c.needed == 0) {
        // Searched from where the last search stopped, so a head sent byte by byte costs no more
        // than one sent at once.
        const size_t from = std::max(c.consumed, c.scanned);
        const size_t end = c.buffer.find("\r\n\r\n", from);
        if (end == std::string::npos) {
            // The last three bytes may be the start of the blank line: after 100 bytes the next
            // search begins at 97, so an end split between two reads is still found.
            c.scanned = c.buffer.size() < 3 ? 0 : c.buffer.size() - 3;
            return false;
        }
        // A head that arrived whole in one read is held to the same size as one still arriving.
        if (end - c.consumed > m_limits.maxHeadBytes)
            return false;
        const std::string head = Lower(std::string_view(c.buffer).substr(c.consumed, end - c.consumed));
        size_t body = 0;
        // The leading line break makes this match a header name only, not text inside a value. The
        // 17 skipped below is the length of this search string.
        const size_t at = head.find("\r\ncontent-length:");
        if (at != std::string::npos)
            body = std::strtoull(head.c_str() + at + 17, nullptr, 10);
        // A head of 100 bytes with a 20-byte body needs 100 + 4 + 20 = 124. A body above the
        // pre-read limit adds nothing, and the worker reads it under the request deadline.
        c.needed = end + 4 - c.consumed + (body <= m_limits.preReadBodyBytes ? body : 0);
    }
    return c.buffer.size() - c.consumed >= c.needed;
}

void GuardedServer::Proven(std::unique_ptr<Connection> c)
{
    if (m_gate.Proven(c->slot))
        Dispatch(std::move(c));
    else
        Release(*c);
}

void GuardedServer::Dispatch(std::unique_ptr<Connection> c)
{
    {
        std::lock_guard lock(m_mutex);
        m_ready.push_back(std::move(c));
    }
    m_work.notify_one();
}

// The wait condition itself takes the connection out of the queue, under the lock, so two workers
// cannot pick the same one.
void GuardedServer::RunWorker()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        std::unique_ptr<Connection> c;
        m_work.wait(lock, [&] {
            if (m_stop)
                return true;
            // The oldest whole request whose address is not already using its share of the workers.
            auto it = std::find_if(m_ready.begin(), m_ready.end(), [&](auto& r) {
                auto busy = m_busy.find(r->source);
                return busy == m_busy.end() || busy->second < m_limits.workersPerAddress;
            });
            if (it == m_ready.end())
                return false;
            c = std::move(*it);
            m_ready.erase(it);
            return true;
        });
        if (m_stop) {
            if (c)
                m_ready.push_back(std::move(c));
            return;
        }
        // Copied because Serve gives the connection away or destroys it, and the counters below
        // still need both values.
        const std::string source = c->source;
        ++m_busy[source];
        m_serving.push_back(c->sock);
        const int sock = c->sock;
        lock.unlock();
        Serve(std::move(c));
        lock.lock();
        m_serving.erase(std::find(m_serving.begin(), m_serving.end(), sock));
        if (--m_busy[source] <= 0)
            m_busy.erase(source);
        // A request of this address may have waited for this worker.
        m_work.notify_all();
    }
}

void GuardedServer::Serve(std::unique_ptr<Connection> c)
{
    c->needed = 0;
    c->scanned = 0;
    ++c->requests;
    const bool last = c->requests >= m_limits.requestsPerConnection;
    bool closed = false;
    Stream stream(*c, Clock::now() + m_limits.requestTimeout, m_limits.ioTimeout);
    const bool answered = process_request(stream, last, closed, nullptr);
    if (!answered || closed || last) {
        Release(*c);
        return;
    }
    c->buffer.erase(0, c->consumed);
    c->consumed = 0;
    m_gate.Unproven(c->slot); // the next head has its own deadline
    Watch(std::move(c));
}

void GuardedServer::Release(Connection& c)
{
    // The place is free before the client sees the close, so it may connect again at once.
    m_gate.Release(c.slot);
    shutdown(c.sock, SHUT_RDWR);
    close(c.sock);
    c.sock = -1;
    std::lock_guard lock(m_mutex);
    --m_open;
}

void GuardedServer::CloseConnections()
{
    {
        std::lock_guard lock(m_mutex);
        // The waiter drops what it holds; a worker's reads and writes fail at once.
        m_closeAll = true;
        // Only shut down, not closed: the worker still owns the descriptor and closes it in
        // Release. Queued connections get the same treatment and fail when a worker takes them.
        for (int sock : m_serving)
            shutdown(sock, SHUT_RDWR);
        for (auto& c : m_ready)
            shutdown(c->sock, SHUT_RDWR);
    }
    WakeWaiter();
    // Waits until the last connection is released, but no longer than about 1000 * 5 ms = 5 s, so
    // a handler that hangs cannot block the caller here forever.
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard lock(m_mutex);
            if (m_open == 0)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
