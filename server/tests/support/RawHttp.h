#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "TlsTunnel.h"

// Plain sockets to the HTTP services: the target goes out byte for byte (an HTTP client library
// would normalise or re-encode the very paths a test needs to try), and a test can pick the source
// address, since the whole of 127.0.0.0/8 is the loopback.
struct RawReply
{
    int status = 0;
    std::string headers;
    std::string body;
};

// Reads wait at most three seconds, so a server that never answers fails a test instead of hanging it.
inline int RawConnect(const std::string& host, int port, const std::string& source = {})
{
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval wait{3, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        if (::bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(sock);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

// With `tlsAuthority` (PEM) the request goes over TLS, trusting that authority only.
inline RawReply RawGet(const std::string& host, int port, const std::string& target, const std::string& source = {},
                       const std::string& tlsAuthority = {})
{
    RawReply reply;
    int sock = RawConnect(host, port, source);
    if (sock >= 0 && !tlsAuthority.empty())
        sock = TlsTunnel(sock, tlsAuthority, host, "http/1.1");
    if (sock < 0)
        return reply;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    ::send(sock, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(sock, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, static_cast<size_t>(n));
    ::close(sock);
    const size_t end = all.find("\r\n\r\n");
    if (all.size() < 12 || end == std::string::npos)
        return reply;
    reply.status = std::stoi(all.substr(9, 3));
    reply.headers = all.substr(0, end);
    reply.body = all.substr(end + 4);
    return reply;
}
