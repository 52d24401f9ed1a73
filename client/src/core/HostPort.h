#pragma once

#include <QString>

#include <optional>

// An address as the player writes it: HOST, HOST:PORT, [IPv6] or [IPv6]:PORT. HOST is a name or a
// numeric address. An IPv6 address goes in brackets, because its colons could not be told from the
// port's; without brackets it is refused rather than guessed at.
struct HostPort
{
    QString host;            // without brackets
    std::optional<int> port; // absent when the text names none
    bool ipv6 = false;

    enum class ZeroPort { Refused, Allowed };
    // Surrounding blanks are ignored. A malformed text gives nothing, and `error` says what is wrong
    // with it in words the player can act on.
    static std::optional<HostPort> Parse(const QString& text, QString* error = nullptr,
                                         ZeroPort zeroPort = ZeroPort::Refused);

    // The host as it goes before ":PORT" in a URL or a gRPC target: an IPv6 address in brackets.
    QString UrlHost() const;
    // UrlHost, a colon and the port, or `defaultPort` when the text named none.
    QString Authority(int defaultPort) const;
    int PortOr(int defaultPort) const { return port.value_or(defaultPort); }
};
