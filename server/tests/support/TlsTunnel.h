#pragma once

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Puts a TLS client between a test's plaintext code and a connection to a TLS port: given a
// connected socket, it does the handshake (trusting `authorityPem` and checking `host`, offering
// `protocol` by ALPN) and hands back the plaintext end of a socket pair whose other end a thread
// of its own carries over TLS. Whatever the test does on that end (write raw HTTP/2 frames, read
// nothing, hand it to gRPC) reaches the server as TLS records. The tunnel reads the server only as
// fast as the test takes the bytes, so a test that never reads stalls the server's writes as it
// would without TLS; it ends when either side closes.
//
// A client context for each authority and protocol, made once as a real client makes it: making one
// takes milliseconds, which a test would otherwise spend between its connect and its hello.
inline SSL_CTX* TlsTunnelContext(const std::string& authorityPem, const std::string& protocol)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, SSL_CTX*> contexts; // kept for the process
    std::lock_guard lock(mutex);
    SSL_CTX*& ctx = contexts[{authorityPem, protocol}];
    if (ctx)
        return ctx;
    ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    BIO* pem = BIO_new_mem_buf(authorityPem.data(), static_cast<int>(authorityPem.size()));
    X509* ca = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca);
    X509_free(ca);
    BIO_free(pem);
    const std::string alpn = std::string(1, static_cast<char>(protocol.size())) + protocol;
    SSL_CTX_set_alpn_protos(ctx, reinterpret_cast<const unsigned char*>(alpn.data()),
                            static_cast<unsigned>(alpn.size()));
    return ctx;
}

// -1 (the socket closed) when the handshake fails.
inline int TlsTunnel(int socket, const std::string& authorityPem, const std::string& host, const std::string& protocol)
{
    // OpenSSL writes the socket with write(), so a server that closed first would end the test.
    static const bool ignoring = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)ignoring;
    SSL* ssl = SSL_new(TlsTunnelContext(authorityPem, protocol));
    SSL_set_fd(ssl, socket);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    int pair[2];
    if (SSL_connect(ssl) != 1 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        ERR_clear_error();
        SSL_free(ssl);
        close(socket);
        return -1;
    }
    // Small buffers on the test's side, so what it does not read holds the server back soon.
    const int small = 16 * 1024;
    for (int fd : pair) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
    fcntl(pair[1], F_SETFL, fcntl(pair[1], F_GETFL) | O_NONBLOCK);
    std::thread([ssl, socket, local = pair[1]] {
        constexpr size_t Limit = 64 * 1024;
        std::string toLocal, toServer;
        char buffer[16 * 1024];
        bool open = true, writeWantsRead = false;
        while (open) {
            pollfd fds[2] = {{socket, 0, 0}, {local, 0, 0}};
            if (toLocal.size() < Limit || writeWantsRead)
                fds[0].events |= POLLIN;
            if (!toServer.empty() && !writeWantsRead)
                fds[0].events |= POLLOUT;
            if (toServer.size() < Limit)
                fds[1].events |= POLLIN;
            if (!toLocal.empty())
                fds[1].events |= POLLOUT;
            if (SSL_pending(ssl) == 0 && poll(fds, 2, 1000) < 0 && errno != EINTR)
                break;
            if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR | POLLNVAL))
                open = (fds[0].revents & POLLIN) || (fds[1].revents & POLLIN);
            while (toLocal.size() < Limit) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n > 0) {
                    toLocal.append(buffer, static_cast<size_t>(n));
                    continue;
                }
                const int e = SSL_get_error(ssl, n);
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
                    open = false;
                break;
            }
            const ssize_t got = toServer.size() < Limit ? read(local, buffer, sizeof buffer) : -1;
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                open = false;
            else if (got > 0)
                toServer.append(buffer, static_cast<size_t>(got));
            writeWantsRead = false;
            while (!toServer.empty()) {
                const int n = SSL_write(ssl, toServer.data(), static_cast<int>(toServer.size()));
                if (n > 0) {
                    toServer.erase(0, static_cast<size_t>(n));
                    continue;
                }
                const int e = SSL_get_error(ssl, n);
                writeWantsRead = e == SSL_ERROR_WANT_READ;
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
                    open = false;
                break;
            }
            if (!toLocal.empty()) {
                const ssize_t sent = send(local, toLocal.data(), toLocal.size(), MSG_NOSIGNAL);
                if (sent > 0)
                    toLocal.erase(0, static_cast<size_t>(sent));
                else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    open = false;
            }
        }
        // What the server said last (a GOAWAY, say) still reaches a test that reads it.
        if (!toLocal.empty())
            send(local, toLocal.data(), toLocal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ERR_clear_error();
        SSL_free(ssl);
        close(socket);
        close(local);
    }).detach();
    return pair[0];
}
