#include "framework/TransportSecurity.h"

#include "engine/Log.h"

#include <QFile>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

#include <atomic>
#include <optional>

namespace fw {

namespace {
std::atomic<bool> g_Enabled{false};
QMutex g_Mutex;
QByteArray g_AuthorityPem;
std::optional<QSslConfiguration> g_Original;
} // namespace

bool TransportSecurity::Enable(const QString& caFile, QString* error)
{
    QList<QSslCertificate> authorities;
    QString problem;
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly))
        problem = QStringLiteral("Can not read the CA file '%1': %2").arg(caFile, file.errorString());
    else if ((authorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem)).isEmpty())
        problem = QStringLiteral("The CA file '%1' holds no PEM certificate.").arg(caFile);

    QByteArray pem;
    for (const QSslCertificate& authority : authorities)
        pem += authority.toPem();
    {
        QMutexLocker lock(&g_Mutex);
        if (!g_Original)
            g_Original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration configuration = *g_Original;
        configuration.setCaCertificates(authorities);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        configuration.setProtocol(QSsl::TlsV1_2OrLater);
        QSslConfiguration::setDefaultConfiguration(configuration);
        g_AuthorityPem = pem;
    }
    g_Enabled.store(true);
    if (!problem.isEmpty() && error)
        *error = problem;
    return problem.isEmpty();
}

void TransportSecurity::Disable()
{
    QMutexLocker lock(&g_Mutex);
    if (g_Original)
        QSslConfiguration::setDefaultConfiguration(*g_Original);
    g_AuthorityPem.clear();
    g_Enabled.store(false);
}

bool TransportSecurity::Enabled()
{
    return g_Enabled.load();
}

QByteArray TransportSecurity::AuthorityPem()
{
    QMutexLocker lock(&g_Mutex);
    return g_AuthorityPem;
}

QUrl TransportSecurity::Secure(const QUrl& url)
{
    if (!Enabled() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return url;
    QUrl secure = url;
    // Without an explicit port, http's own is meant, and the server serves TLS there.
    if (secure.port() < 0)
        secure.setPort(80);
    secure.setScheme(QStringLiteral("https"));
    return secure;
}

void TransportSecurity::LogRefusal(const QString& where, const QList<QSslError>& errors)
{
    QStringList reasons;
    for (const QSslError& error : errors)
        reasons << error.errorString();
    Log::Error(QStringLiteral("TLS: refused the certificate of %1: %2").arg(where, reasons.join(QStringLiteral("; "))));
}

} // namespace fw
