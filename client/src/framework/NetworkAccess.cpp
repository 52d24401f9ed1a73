#include "framework/NetworkAccess.h"

#include "framework/TransportSecurity.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace fw {

NetworkAccess::NetworkAccess(QObject* parent) : QNetworkAccessManager(parent)
{
    connect(this, &QNetworkAccessManager::sslErrors, this, [](QNetworkReply* reply, const QList<QSslError>& errors) {
        const QUrl url = reply->url();
        TransportSecurity::LogRefusal(url.host() + QLatin1Char(':') + QString::number(url.port(443)), errors);
    });
}

QNetworkReply* NetworkAccess::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    if (!TransportSecurity::Enabled())
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    QNetworkRequest secure(request);
    secure.setUrl(TransportSecurity::Secure(request.url()));
    return QNetworkAccessManager::createRequest(op, secure, outgoingData);
}

} // namespace fw
