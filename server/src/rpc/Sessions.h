#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// Which account each client connection signed in as. The protocol carries no token after
// Account.auth, so the connection itself is the credential: the listener opens a connection here
// before gRPC sees its first byte and closes it when the socket closes, and a binding never outlives
// its connection. A connection id can come back (it names a socket the listener handed to gRPC), so
// each opening gets a new generation and a sign-in binds only the generation it started on.
// Bindings are also dropped when their token stops being valid (checked again every recheck
// interval) and, when the table is full, the least recently used one goes in constant time.
class Sessions
{
  public:
    using Resolver = std::function<std::optional<std::string>(const std::string& token)>;
    using Clock = std::function<int64_t()>;

    explicit Sessions(Resolver resolver, std::chrono::milliseconds recheck = std::chrono::minutes(1),
                      size_t capacity = 100'000, Clock clock = {});

    // The phone number of a valid token.
    std::optional<std::string> Resolve(const std::string& token) const;

    // A new connection with this id; whatever an earlier one of the same id held is gone.
    uint64_t Open(const std::string& connection);
    // Ends that opening of the connection (a later opening of the same id is left alone).
    void Close(const std::string& connection, uint64_t generation);
    // The generation of the open connection, 0 when none is open under this id.
    uint64_t Generation(const std::string& connection) const;

    // False (and nothing bound) when that generation of the connection is no longer open.
    bool Bind(const std::string& connection, uint64_t generation, int32_t accountId, const std::string& token,
              const std::string& phone);
    void Unbind(const std::string& connection, uint64_t generation);
    // Called with the connection after each sign-in that bound it; returns what Unwatch takes.
    using Watcher = std::function<void(const std::string& connection)>;
    uint64_t Watch(Watcher watcher);
    void Unwatch(uint64_t id);
    std::optional<int32_t> Lookup(const std::string& connection);

    size_t Size() const;        // bindings
    size_t Connections() const; // open connections

  private:
    struct Binding
    {
        std::string connection;
        int32_t accountId = 0;
        std::string token;
        std::string phone;
        int64_t checkedMs = 0;
    };
    using Bindings = std::list<Binding>; // most recently used first

    struct Connection
    {
        uint64_t generation = 0;
        Bindings::iterator binding;
        bool bound = false;
    };

    int64_t Now() const;
    void DropBinding(Connection& c);

    Resolver m_resolver;
    int64_t m_recheckMs;
    size_t m_capacity;
    Clock m_clock;
    mutable std::mutex m_mutex;
    uint64_t m_nextGeneration = 1;
    std::unordered_map<std::string, Connection> m_connections;
    Bindings m_bindings;
    std::mutex m_watchMutex;
    uint64_t m_nextWatcher = 1;
    std::unordered_map<uint64_t, Watcher> m_watchers;
};
