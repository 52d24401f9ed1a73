#pragma once

#include <QByteArray>
#include <QList>
#include <QSslError>
#include <QString>
#include <QUrl>

namespace fw {

// Whether the client speaks TLS to its servers, and whom it trusts for that. Off by default: plaintext,
// which is for loopback and trusted networks. Enable() turns it on for the whole process: every TLS
// connection Qt makes trusts the given authorities only and checks the server's name, every HTTP
// request goes out as https (NetworkAccess), and the gRPC channel takes the same authorities.
// Set once at start, before any request; read from any thread.
class TransportSecurity
{
  public:
    // Trusts the PEM certificates in `caFile` and nothing else. False, with `error`, when the file
    // cannot be read or holds no certificate; TLS is on all the same and then trusts nobody, so nothing
    // goes out in the clear by mistake.
    static bool Enable(const QString& caFile, QString* error);
    // Back to plaintext and Qt's own trust (tests).
    static void Disable();
    static bool Enabled();
    // The trusted authorities as PEM, for gRPC.
    static QByteArray AuthorityPem();

    // http://host:port/... becomes https://host:port/... while TLS is on: the servers serve TLS on
    // the same ports. Anything else is left as it is.
    static QUrl Secure(const QUrl& url);

    // The one log line of a refused certificate: who presented it and what is wrong with it.
    static void LogRefusal(const QString& where, const QList<QSslError>& errors);
};

} // namespace fw
