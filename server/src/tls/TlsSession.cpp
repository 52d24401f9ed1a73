#include "tls/TlsSession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>

namespace {
// A TLS connection begins with a handshake record.
constexpr unsigned char HandshakeRecord = 0x16;
// Enough of a plaintext start to tell an HTTP/1 method from gRPC's preface, "PRI * HTTP/2.0".
constexpr size_t SortingBytes = 4;
constexpr size_t WriteChunk = 64 * 1024;
// What a server behind the session may write before the handshake ends: gRPC's settings, and never
// a reply, since no request can have arrived.
constexpr size_t MaxHeld = 64 * 1024;
const char* const PlaintextRefusal = "this port speaks TLS only";

std::string OpenSslErrors()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        text += (text.empty() ? "" : "; ") + std::string(line);
    }
    return text;
}

bool LooksLikeHttp1(const std::string& start)
{
    return std::all_of(start.begin(), start.end(),
                       [](char c) { return std::isupper(static_cast<unsigned char>(c)) || c == ' '; }) &&
           std::isupper(static_cast<unsigned char>(start[0]));
}

std::string Http2Frame(unsigned char type, const std::string& payload)
{
    const size_t n = payload.size();
    std::string frame = {static_cast<char>(n >> 16),
                         static_cast<char>(n >> 8),
                         static_cast<char>(n),
                         static_cast<char>(type),
                         0,
                         0,
                         0,
                         0,
                         0};
    return frame + payload;
}
} // namespace

TlsSession::TlsSession(std::shared_ptr<const TlsContext> context, Clock::time_point handshakeDeadline)
    : m_context(std::move(context)), m_deadline(handshakeDeadline)
{
    m_ssl = SSL_new(m_context->Get());
    m_fromPeer = BIO_new(BIO_s_mem());
    m_toPeer = BIO_new(BIO_s_mem());
    if (!m_ssl || !m_fromPeer || !m_toPeer) {
        BIO_free(m_fromPeer);
        BIO_free(m_toPeer);
        m_fromPeer = m_toPeer = nullptr;
        Fail("cannot make a TLS session: " + OpenSslErrors());
        return;
    }
    // An empty memory BIO means "nothing yet", not the end of the stream.
    BIO_set_mem_eof_return(m_fromPeer, -1);
    SSL_set_bio(m_ssl, m_fromPeer, m_toPeer);
    SSL_set_accept_state(m_ssl);
}

TlsSession::~TlsSession()
{
    if (m_ssl)
        SSL_free(m_ssl); // frees both BIOs
    else {
        BIO_free(m_fromPeer);
        BIO_free(m_toPeer);
    }
}

TlsSession::State TlsSession::Fail(std::string why)
{
    if (m_state != State::Failed) {
        m_state = State::Failed;
        m_error = std::move(why);
    }
    m_held.clear();
    return m_state;
}

TlsSession::State TlsSession::Refuse(const std::string& start)
{
    if (start.rfind("PRI ", 0) == 0) {
        // INADEQUATE_SECURITY, with the reason, and no settings: a client that never got the
        // server's settings takes the connection as failed and fails the call, rather than trying
        // it again on a new connection until its deadline.
        std::string goAway(8, '\0');
        goAway[7] = 0x0c;
        m_outgoing += Http2Frame(0x07, goAway + PlaintextRefusal);
    } else if (LooksLikeHttp1(start)) {
        const std::string body = std::string(PlaintextRefusal) + "; use https\n";
        m_outgoing += "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    return Fail("plaintext on a TLS port");
}

TlsSession::State TlsSession::FromPeer(const char* data, size_t size, std::string& plain)
{
    if (m_state == State::Failed || m_state == State::Closed || size == 0)
        return m_state;
    if (!m_sorted) {
        const size_t take = std::min(size, SortingBytes - m_first.size());
        m_first.append(data, take);
        if (static_cast<unsigned char>(m_first[0]) != HandshakeRecord) {
            if (m_first.size() < SortingBytes)
                return m_state;
            return Refuse(m_first);
        }
        m_sorted = true;
        // The bytes held for sorting go in first; everything else follows untouched.
        const std::string first = std::move(m_first);
        if (BIO_write(m_fromPeer, first.data(), static_cast<int>(first.size())) != static_cast<int>(first.size()))
            return Fail("cannot buffer the peer's bytes");
        data += take;
        size -= take;
    }
    while (size > 0) {
        const int n = BIO_write(m_fromPeer, data, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
        if (n <= 0)
            return Fail("cannot buffer the peer's bytes");
        data += n;
        size -= static_cast<size_t>(n);
    }
    return Advance(&plain);
}

TlsSession::State TlsSession::Advance(std::string* plain)
{
    ERR_clear_error();
    if (m_state == State::Handshaking) {
        const int r = SSL_do_handshake(m_ssl);
        if (r != 1) {
            const int why = SSL_get_error(m_ssl, r);
            Drain(); // an alert, when OpenSSL wrote one
            if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE)
                return m_state;
            const std::string errors = OpenSslErrors();
            return Fail("TLS handshake failed" + (errors.empty() ? std::string() : ": " + errors));
        }
        m_state = State::Open;
        if (Flush() == State::Failed)
            return m_state;
    }
    char buffer[16 * 1024];
    while (true) {
        const int n = SSL_read(m_ssl, buffer, sizeof buffer);
        if (n > 0) {
            if (plain)
                plain->append(buffer, static_cast<size_t>(n));
            continue;
        }
        const int why = SSL_get_error(m_ssl, n);
        Drain();
        if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE)
            return m_state;
        if (why == SSL_ERROR_ZERO_RETURN) {
            m_state = State::Closed;
            return m_state;
        }
        return Fail("TLS error: " + OpenSslErrors());
    }
}

TlsSession::State TlsSession::ToPeer(const char* data, size_t size)
{
    if (m_state == State::Failed || m_state == State::Closed)
        return m_state;
    if (m_state == State::Handshaking && m_held.size() + size > MaxHeld)
        return Fail("the server wrote too much before the handshake ended");
    m_held.append(data, size);
    return m_state == State::Open ? Flush() : m_state;
}

TlsSession::State TlsSession::Flush()
{
    ERR_clear_error();
    size_t sent = 0;
    while (sent < m_held.size()) {
        const int n =
            SSL_write(m_ssl, m_held.data() + sent, static_cast<int>(std::min(m_held.size() - sent, WriteChunk)));
        if (n <= 0) {
            const int why = SSL_get_error(m_ssl, n);
            if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE)
                break;
            Drain();
            return Fail("TLS error: " + OpenSslErrors());
        }
        sent += static_cast<size_t>(n);
    }
    m_held.erase(0, sent);
    Drain();
    return m_state;
}

void TlsSession::Close()
{
    if (m_ssl && (m_state == State::Open || m_state == State::Closed)) {
        ERR_clear_error();
        SSL_shutdown(m_ssl);
        Drain();
    }
}

void TlsSession::Drain()
{
    char buffer[16 * 1024];
    while (m_toPeer && BIO_ctrl_pending(m_toPeer) > 0) {
        const int n = BIO_read(m_toPeer, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_outgoing.append(buffer, static_cast<size_t>(n));
    }
}

std::string TlsSession::Protocol() const
{
    const unsigned char* name = nullptr;
    unsigned int length = 0;
    if (m_ssl)
        SSL_get0_alpn_selected(m_ssl, &name, &length);
    return name ? std::string(reinterpret_cast<const char*>(name), length) : std::string();
}
