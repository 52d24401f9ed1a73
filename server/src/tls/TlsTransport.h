#pragma once

#include <memory>

#include "gate/Transport.h"
#include "tls/TlsSession.h"

// The gate's transport for a TLS port: the connection's records go through its own TlsSession, so
// the relay and the HTTP services behind the gate see the player's plaintext and nothing else.
class TlsTransport final : public Transport
{
  public:
    TlsTransport(std::shared_ptr<const TlsContext> context, TlsSession::Clock::time_point handshakeDeadline)
        : m_session(std::move(context), handshakeDeadline)
    {
    }

    bool FromPeer(const char* data, size_t size, std::string& toServer, std::string& toPeer) override;
    bool FromServer(const char* data, size_t size, std::string& toPeer) override;

  private:
    bool Carry(TlsSession::State state, std::string& toPeer);

    TlsSession m_session;
};
