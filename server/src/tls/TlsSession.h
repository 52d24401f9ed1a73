#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "tls/TlsContext.h"

typedef struct ssl_st SSL;
typedef struct bio_st BIO;

// The TLS of one accepted connection, ended inside the server so that what lies behind it (gRPC's
// end of the relay, an HTTP service) still sees one player's own connection. It runs over memory
// BIOs: the caller's event loop reads and writes the socket, hands in what the peer sent and sends
// what Outgoing() holds, so nothing here blocks, reads a socket or takes a thread.
//
// A client that speaks plaintext to the port gets an answer its own protocol understands before the
// connection closes: an HTTP/1 request a 400, gRPC's HTTP/2 preface a GOAWAY for inadequate security;
// anything else is closed without a word. A handshake that has not finished by its deadline is the
// caller's to close, like any connection that stalls.
class TlsSession
{
  public:
    using Clock = std::chrono::steady_clock;

    enum class State {
        Handshaking,
        Open,
        // The peer ended the session with a close_notify.
        Closed,
        // A broken or refused handshake, plaintext, or a protocol error: send what Outgoing() holds
        // (an alert, or the plaintext answer) and close; Error() says why.
        Failed,
    };

    TlsSession(std::shared_ptr<const TlsContext> context, Clock::time_point handshakeDeadline);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Bytes from the peer; the application data they complete is appended to `plain`.
    State FromPeer(const char* data, size_t size, std::string& plain);
    // Application data for the peer, encrypted into Outgoing() once the handshake is done and held
    // until then (a gRPC server writes its settings before the client has said anything).
    State ToPeer(const char* data, size_t size);
    // A close_notify for the peer, into Outgoing().
    void Close();

    // What waits to be sent to the peer; the caller erases what it sent.
    std::string& Outgoing() { return m_outgoing; }
    // Application data held for the end of the handshake.
    size_t Held() const { return m_held.size(); }

    State Current() const { return m_state; }
    bool Established() const { return m_state == State::Open; }
    bool HandshakeExpired(Clock::time_point now) const { return m_state == State::Handshaking && now >= m_deadline; }
    // The application protocol agreed on ("h2", "http/1.1"), empty when none was.
    std::string Protocol() const;
    const std::string& Error() const { return m_error; }

  private:
    State Fail(std::string why);
    State Refuse(const std::string& start);
    State Advance(std::string* plain);
    State Flush();
    void Drain();

    std::shared_ptr<const TlsContext> m_context;
    SSL* m_ssl = nullptr;
    BIO* m_fromPeer = nullptr; // the peer's ciphertext, read by OpenSSL
    BIO* m_toPeer = nullptr;   // ciphertext OpenSSL wrote, drained into m_outgoing
    State m_state = State::Handshaking;
    Clock::time_point m_deadline;
    std::string m_first; // the first bytes, until they show whether the peer speaks TLS at all
    bool m_sorted = false;
    std::string m_held;
    std::string m_outgoing;
    std::string m_error;
};
