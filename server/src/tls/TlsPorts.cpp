#include "tls/TlsPorts.h"

#include "tls/TlsTransport.h"

namespace {
ConnectionGate::TransportFactory Factory(std::shared_ptr<const TlsContext> context, std::chrono::milliseconds handshake)
{
    if (!context)
        return {};
    return [context, handshake]() -> std::unique_ptr<Transport> {
        return std::make_unique<TlsTransport>(context, TlsSession::Clock::now() + handshake);
    };
}
} // namespace

bool TlsPorts::Load(const ServerConfig& config, std::string* error)
{
    m_game.reset();
    m_http.reset();
    if (!config.Tls())
        return true;
    m_game = TlsContext::Load(config.tlsCertFile, config.tlsKeyFile, {"h2"}, error);
    if (m_game)
        m_http = TlsContext::Load(config.tlsCertFile, config.tlsKeyFile, {"http/1.1"}, error);
    if (!m_http)
        m_game.reset();
    return m_game != nullptr;
}

ConnectionGate::TransportFactory TlsPorts::Game(std::chrono::milliseconds handshake) const
{
    return Factory(m_game, handshake);
}

ConnectionGate::TransportFactory TlsPorts::Http(std::chrono::milliseconds handshake) const
{
    return Factory(m_http, handshake);
}

std::chrono::system_clock::time_point TlsPorts::NotAfter() const
{
    return m_game ? m_game->NotAfter() : std::chrono::system_clock::time_point();
}
