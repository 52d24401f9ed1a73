#pragma once

#include <cstddef>
#include <memory>
#include <string>

// What a connection's bytes pass through between the socket and the server behind the gate. The
// plain transport hands them on as they are; a TLS session replaces it without the gate, the relay
// or the HTTP server changing: its FromPeer feeds the records into a memory BIO, runs the handshake
// (whose records it appends to toPeer) and appends what SSL_read gives to toServer; its FromServer
// puts the server's bytes through SSL_write and appends the records to toPeer. A handshake that
// stalls costs the slot no more than any connection that has not proven itself: the gate's deadline
// for those covers it.
class Transport
{
  public:
    virtual ~Transport() = default;

    // Bytes from the peer. False when the connection must be closed (a broken record, say).
    virtual bool FromPeer(const char* data, size_t size, std::string& toServer, std::string& toPeer) = 0;
    // Bytes the server sends to the peer.
    virtual bool FromServer(const char* data, size_t size, std::string& toPeer) = 0;
};

class PlainTransport final : public Transport
{
  public:
    bool FromPeer(const char* data, size_t size, std::string& toServer, std::string&) override
    {
        toServer.append(data, size);
        return true;
    }
    bool FromServer(const char* data, size_t size, std::string& toPeer) override
    {
        toPeer.append(data, size);
        return true;
    }
};
