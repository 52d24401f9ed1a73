#pragma once

#include "support/TestHost.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A real HTTP/1.1 server on loopback (the sign-in API on 9899, announcements on 8898) whose
// answers the test scripts by path and which records every request it received. Kept to
// plain sockets so a test controls every byte: when headers go out, or whether anything does.
// One request per connection ("Connection: close"). A path without a route answers 404, empty.
class FakeHttpHost
{
  public:
    struct Request
    {
        std::string path;   // decoded path without the query, e.g. "/api/login"
        std::string query;  // raw query as sent, e.g. "phone=%2B86&code=1234"
        std::string target; // raw path and query
    };

    enum class Behaviour {
        Answer,            // answer at once (after the route's delay, if any)
        Hang,              // accept, read the request, never send a byte
        StallAfterHeaders, // send the status line and headers, then nothing
    };

    explicit FakeHttpHost(int port, std::string host = TestHost::Address());
    ~FakeHttpHost();

    FakeHttpHost(const FakeHttpHost&) = delete;
    FakeHttpHost& operator=(const FakeHttpHost&) = delete;

    void Start();
    void Stop();

    void Route(const std::string& path, int status, std::string body,
               std::string contentType = "text/plain; charset=utf-8");
    void SetDelay(const std::string& path, std::chrono::milliseconds delay);
    void SetBehaviour(const std::string& path, Behaviour behaviour);

    std::vector<Request> Requests() const;
    void ClearRequests();
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // "http://127.0.0.N:port" followed by `path`.
    QString Url(const std::string& path = "") const;
    const std::string& Host() const { return m_Host; }
    int Port() const { return m_Port; }

  private:
    struct RouteScript
    {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain; charset=utf-8";
        bool routed = false;
        std::chrono::milliseconds delay{0};
        Behaviour behaviour = Behaviour::Answer;
    };

    RouteScript ScriptFor(const std::string& path) const;
    void AcceptLoop();
    void Serve(int fd);
    // Waits until `deadline` or Stop(); returns false when stopped.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

    const std::string m_Host;
    const int m_Port;
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::map<std::string, RouteScript> m_Routes;
    std::vector<Request> m_Requests;
    bool m_Stopping = false;
    int m_Listener = -1;
    std::thread m_Acceptor;
    std::vector<std::thread> m_Connections; // guarded by m_Mutex
};
