/*
 * Runs an accept thread that gives each connection a thread of its own; that thread reads one
 * request head, records it, looks up the script for its path and then answers, stalls or hangs.
 * Routes, recorded requests and the stop flag are shared between the test and these threads under
 * m_Mutex, and m_Changed signals both a new request and a stop. Blocking waits on sockets are cut
 * into 20 ms polls, and scripted waits sleep on m_Changed, so Stop() can end and join the threads.
 * Routes and records survive Stop(), so a later Start() goes on with them.
 */
#include "support/FakeHttpHost.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// send() may take only part of the data, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE that
// would end the test program; the rest of the data is then dropped silently.
void SendAll(int fd, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

FakeHttpHost::FakeHttpHost(int port, std::string host) : m_Host(std::move(host)), m_Port(port) {}

FakeHttpHost::~FakeHttpHost()
{
    Stop();
}

void FakeHttpHost::Start()
{
    // m_Listener doubles as the running flag: it is -1 while stopped, which makes a second Start()
    // or Stop() do nothing.
    if (m_Listener >= 0)
        return;
    {
        // A previous Stop() left the flag set; without this reset the new accept thread would
        // return at once.
        std::lock_guard lock(m_Mutex);
        m_Stopping = false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_Port));
    if (::inet_pton(AF_INET, m_Host.c_str(), &address.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        // The error text is taken before close(), which may overwrite errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("FakeHttpHost: cannot listen on " + m_Host + ":" + std::to_string(m_Port) + ": " +
                                 reason);
    }
    m_Listener = fd;
    m_Acceptor = std::thread([this] { AcceptLoop(); });
}

void FakeHttpHost::Stop()
{
    if (m_Listener < 0)
        return;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    // The accept thread is joined first, so no connection can be added after the list is taken.
    // The list is swapped out under the lock but joined outside it, because the connection threads
    // need m_Mutex to see the stop flag. The listener is closed last, when nothing polls it any
    // more.
    m_Acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_Mutex);
        connections.swap(m_Connections);
    }
    for (std::thread& t : connections)
        t.join();
    ::close(m_Listener);
    m_Listener = -1;
}

void FakeHttpHost::AcceptLoop()
{
    for (;;) {
        {
            std::lock_guard lock(m_Mutex);
            if (m_Stopping)
                return;
        }
        pollfd p{m_Listener, POLLIN, 0};
        // A timeout or a poll error leads back to the stop check, so a stop is noticed after about
        // 20 ms even if no client connects.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int client = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(m_Mutex);
        // The connection thread owns the client socket and closes it whichever way Serve()
        // returns.
        m_Connections.emplace_back([this, client] {
            Serve(client);
            ::close(client);
        });
    }
}

void FakeHttpHost::Serve(int fd)
{
    std::string head;
    char buffer[4096];
    // The blank line ending the head may be split across two reads, so the whole text gathered so
    // far is searched and not just the newest piece.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 20);
        {
            std::lock_guard lock(m_Mutex);
            if (m_Stopping)
                return;
        }
        if (ready <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // "GET /path?query HTTP/1.1"
    const std::size_t methodEnd = head.find(' ');
    // With no space at all, methodEnd + 1 wraps to 0 and this search finds nothing either, so the
    // check below covers both cases.
    const std::size_t targetEnd = head.find(' ', methodEnd + 1);
    if (methodEnd == std::string::npos || targetEnd == std::string::npos)
        return;
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
    // "/a?b=1", the path "/a" and the query "b=1". The query is cut off before decoding, so an
    // encoded "%3F" stays part of the path.
    const std::string target = head.substr(methodEnd + 1, targetEnd - methodEnd - 1);
    const std::size_t mark = target.find('?');
    const std::string rawPath = target.substr(0, mark);
    const std::string path = QByteArray::fromPercentEncoding(QByteArray::fromStdString(rawPath)).toStdString();
    {
        std::lock_guard lock(m_Mutex);
        // Recorded before the script is applied, so WaitForRequests() also sees requests that are
        // delayed or never answered.
        m_Requests.push_back(
            Request{path, mark == std::string::npos ? std::string() : target.substr(mark + 1), target});
    }
    m_Changed.notify_all();

    const RouteScript script = ScriptFor(path);
    if (script.behaviour == Behaviour::Hang) {
        WaitUntil(std::chrono::steady_clock::time_point::max());
        return;
    }
    if (script.delay.count() > 0 && !WaitUntil(std::chrono::steady_clock::now() + script.delay))
        return;

    std::string response = "HTTP/1.1 " + std::to_string(script.status) + " " + Reason(script.status) + "\r\n" +
                           "Content-Type: " + script.contentType + "\r\nConnection: close\r\n";
    if (script.behaviour == Behaviour::StallAfterHeaders) {
        // The announced length is one more than the body's, e.g. 4 for "abc" and 1 for an empty
        // body, so the client keeps waiting for content.
        SendAll(fd, response + "Content-Length: " + std::to_string(script.body.size() + 1) + "\r\n\r\n");
        WaitUntil(std::chrono::steady_clock::time_point::max());
        return;
    }
    SendAll(fd, response + "Content-Length: " + std::to_string(script.body.size()) + "\r\n\r\n" + script.body);
    ::shutdown(fd, SHUT_WR);
}

void FakeHttpHost::Route(const std::string& path, int status, std::string body, std::string contentType)
{
    std::lock_guard lock(m_Mutex);
    // Delay and behaviour are left alone, so Route() may come before or after SetDelay() and
    // SetBehaviour().
    RouteScript& script = m_Routes[path];
    script.status = status;
    script.body = std::move(body);
    script.contentType = std::move(contentType);
    script.routed = true;
}

void FakeHttpHost::SetDelay(const std::string& path, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_Mutex);
    m_Routes[path].delay = delay;
}

void FakeHttpHost::SetBehaviour(const std::string& path, Behaviour behaviour)
{
    std::lock_guard lock(m_Mutex);
    m_Routes[path].behaviour = behaviour;
}

FakeHttpHost::RouteScript FakeHttpHost::ScriptFor(const std::string& path) const
{
    std::lock_guard lock(m_Mutex);
    const auto it = m_Routes.find(path);
    RouteScript script = it == m_Routes.end() ? RouteScript() : it->second;
    // A path that only has a delay or behaviour set is still unrouted: it becomes an empty 404 but
    // keeps that delay or behaviour.
    if (!script.routed) {
        script.status = 404;
        script.body.clear();
    }
    return script;
}

bool FakeHttpHost::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_Mutex);
    // New requests also notify m_Changed, so a wake-up proves nothing and the loop checks again.
    // The maximum time point means no deadline and uses a plain wait.
    while (!m_Stopping) {
        if (deadline == std::chrono::steady_clock::time_point::max())
            m_Changed.wait(lock);
        else if (m_Changed.wait_until(lock, deadline) == std::cv_status::timeout)
            return !m_Stopping;
    }
    return false;
}

std::vector<FakeHttpHost::Request> FakeHttpHost::Requests() const
{
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

void FakeHttpHost::ClearRequests()
{
    std::lock_guard lock(m_Mutex);
    m_Requests.clear();
}

bool FakeHttpHost::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_Mutex);
    // The count runs since the last ClearRequests(), and requests that arrived before this call
    // are included.
    return m_Changed.wait_for(lock, timeout, [&] { return m_Requests.size() >= count; });
}

QString FakeHttpHost::Url(const std::string& path) const
{
    return QString::fromStdString("http://" + m_Host + ":" + std::to_string(m_Port) + path);
}
