#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// A multicast event without arguments that any thread may add to, remove from or raise.
// Handlers run on the raising thread. A handler may add or remove handlers (the change applies
// from the next raise). Once Remove() returns on another thread, the removed handler is not
// running and will not run again, so its owner may be destroyed.
class RpcEvent
{
  public:
    using Handler = std::function<void()>;
    using Token = std::uint64_t;

    Token Add(Handler handler)
    {
        std::lock_guard lock(m_Mutex);
        const Token token = ++m_LastToken;
        m_Handlers.emplace_back(token, std::move(handler));
        return token;
    }

    // Returns whether the token was known; removing twice is harmless.
    bool Remove(Token token)
    {
        std::lock_guard raising(m_RaiseMutex);
        std::lock_guard lock(m_Mutex);
        for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it) {
            if (it->first == token) {
                m_Handlers.erase(it);
                return true;
            }
        }
        return false;
    }

    void Raise() const
    {
        std::lock_guard raising(m_RaiseMutex);
        std::vector<std::pair<Token, Handler>> handlers;
        {
            std::lock_guard lock(m_Mutex);
            handlers = m_Handlers;
        }
        for (const auto& entry : handlers)
            entry.second();
    }

  private:
    // Held while handlers run; recursive so a handler may raise or remove on its own thread.
    mutable std::recursive_mutex m_RaiseMutex;
    mutable std::mutex m_Mutex;
    std::vector<std::pair<Token, Handler>> m_Handlers;
    Token m_LastToken = 0;
};
