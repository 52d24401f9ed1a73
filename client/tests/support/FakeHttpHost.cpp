#include "support/FakeHttpHost.h"

#include <httplib.h>

#include <stdexcept>

FakeHttpHost::FakeHttpHost(int port, std::string host) : m_Host(std::move(host)), m_Port(port) {}

FakeHttpHost::~FakeHttpHost()
{
    Stop();
}

void FakeHttpHost::Start()
{
    if (m_Server)
        return;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = false;
    }
    auto server = std::make_unique<httplib::Server>();
    // One request per connection, so Stop() never waits on an idle keep-alive connection.
    server->set_keep_alive_max_count(1);
    server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const auto mark = req.target.find('?');
        {
            std::lock_guard lock(m_Mutex);
            m_Requests.push_back(
                Request{req.path, mark == std::string::npos ? std::string() : req.target.substr(mark + 1), req.target});
        }
        m_Changed.notify_all();

        const RouteScript script = ScriptFor(req.path);
        if (script.behaviour == Behaviour::Hang) {
            WaitUntil(std::chrono::steady_clock::time_point::max());
            res.status = 503;
            return;
        }
        if (script.delay.count() > 0 && !WaitUntil(std::chrono::steady_clock::now() + script.delay)) {
            res.status = 503;
            return;
        }
        res.status = script.status;
        if (script.behaviour == Behaviour::StallAfterHeaders) {
            res.set_chunked_content_provider(script.contentType, [this](size_t, httplib::DataSink&) {
                WaitUntil(std::chrono::steady_clock::time_point::max());
                return false;
            });
            return;
        }
        res.set_content(script.body, script.contentType.c_str());
    });
    if (!server->bind_to_port(m_Host.c_str(), m_Port))
        throw std::runtime_error("FakeHttpHost: cannot listen on " + m_Host + ":" + std::to_string(m_Port));
    m_Server = std::move(server);
    m_Thread = std::thread([this] { m_Server->listen_after_bind(); });
}

void FakeHttpHost::Stop()
{
    if (!m_Server)
        return;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    m_Server->stop();
    if (m_Thread.joinable())
        m_Thread.join();
    m_Server.reset();
}

void FakeHttpHost::Route(const std::string& path, int status, std::string body, std::string contentType)
{
    std::lock_guard lock(m_Mutex);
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
    if (!script.routed) {
        script.status = 404;
        script.body.clear();
    }
    return script;
}

bool FakeHttpHost::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_Mutex);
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
    return m_Changed.wait_for(lock, timeout, [&] { return m_Requests.size() >= count; });
}

QString FakeHttpHost::Url(const std::string& path) const
{
    return QString::fromStdString("http://" + m_Host + ":" + std::to_string(m_Port) + path);
}
