#pragma once

#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <any>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace fw {

// Plain HTTP requests whose results go to the event bus (WebRequestStart/Success/Failure), for code
// that reacts to events rather than awaiting a reply. AddWebRequest returns the serial id at once;
// a reply with a status outside 2xx, a network error and a time-out are failures.
class WebRequestComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit WebRequestComponent(QObject* parent = nullptr);
    ~WebRequestComponent() override;

    QString Name() const override { return QStringLiteral("WebRequest"); }

    void SetEventComponent(EventComponent* events) { m_Events = events; }

    // Whole-request time-out; 10 s unless set.
    float Timeout() const { return m_TimeoutSeconds; }
    void SetTimeout(float seconds) { m_TimeoutSeconds = seconds; }

    // GET.
    int AddWebRequest(const QString& webRequestUri, std::any userData = {});
    // POST of `postData` as application/octet-stream.
    int AddWebRequest(const QString& webRequestUri, const QByteArray& postData, std::any userData = {});
    // Cancels a request in flight; it raises no further event.
    bool RemoveWebRequest(int serialId);
    void RemoveAllWebRequests();
    int WorkingWebRequestCount() const { return int(m_Working.size()); }

  private:
    int Start(const QString& uri, const QByteArray* postData, std::any userData);
    void Finish(int serialId);
    void Fire(std::shared_ptr<GameEventArgs> args);
    QNetworkAccessManager* Network();

    struct Request
    {
        QString uri;
        std::any userData;
        QPointer<QNetworkReply> reply;
    };

    QPointer<EventComponent> m_Events;
    QNetworkAccessManager* m_Network = nullptr;
    QHash<int, Request> m_Working;
    int m_NextSerialId = 0;
    float m_TimeoutSeconds = 10;
};

} // namespace fw
