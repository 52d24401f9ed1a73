#pragma once

#include <QNetworkAccessManager>

namespace fw {

// The client's QNetworkAccessManager: its requests go out as https while TransportSecurity is on, and
// a certificate it refuses is logged once, naming the server and the reason. Qt's refusal stands; the
// request fails like any other that never reached its server.
class NetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT

  public:
    explicit NetworkAccess(QObject* parent = nullptr);

  protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;
};

} // namespace fw
