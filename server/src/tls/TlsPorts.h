#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "ServerConfig.h"
#include "gate/ConnectionGate.h"
#include "tls/TlsContext.h"

// What the connections of the server's ports pass through in the gate: TLS from the configured
// chain and key on every port, or plain bytes when none is configured. The game port agrees to h2,
// the HTTP ports to http/1.1.
class TlsPorts
{
  public:
    // Plain unless the config names a chain and a key; false with a reason naming the file when
    // they cannot be used.
    bool Load(const ServerConfig& config, std::string* error);

    bool Enabled() const { return m_game != nullptr; }
    // Empty (the gate's plain transport) when TLS is off. `handshake`: the deadline each session
    // carries, the same one the gate holds a connection that has not proven itself to.
    ConnectionGate::TransportFactory Game(std::chrono::milliseconds handshake) const;
    ConnectionGate::TransportFactory Http(std::chrono::milliseconds handshake) const;
    // The end of the certificate's validity; the epoch when TLS is off.
    std::chrono::system_clock::time_point NotAfter() const;

  private:
    std::shared_ptr<const TlsContext> m_game, m_http;
};
