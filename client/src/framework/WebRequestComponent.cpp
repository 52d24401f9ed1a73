#include "framework/WebRequestComponent.h"

#include "engine/Log.h"
#include "framework/NetworkAccess.h"
#include "framework/WebRequestFailureEventArgs.h"
#include "framework/WebRequestStartEventArgs.h"
#include "framework/WebRequestSuccessEventArgs.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace fw {

WebRequestComponent::WebRequestComponent(QObject* parent) : FrameworkComponent(parent) {}

WebRequestComponent::~WebRequestComponent()
{
    RemoveAllWebRequests();
}

QNetworkAccessManager* WebRequestComponent::Network()
{
    if (!m_Network)
        m_Network = new NetworkAccess(this);
    return m_Network;
}

int WebRequestComponent::AddWebRequest(const QString& webRequestUri, std::any userData)
{
    return Start(webRequestUri, nullptr, std::move(userData));
}

int WebRequestComponent::AddWebRequest(const QString& webRequestUri, const QByteArray& postData, std::any userData)
{
    return Start(webRequestUri, &postData, std::move(userData));
}

// A null postData means GET. Only the pointer is tested, so an empty body still makes a POST.
int WebRequestComponent::Start(const QString& uri, const QByteArray* postData, std::any userData)
{
    const int serialId = ++m_NextSerialId;
    const QUrl url(uri);
    const QString scheme = url.scheme().toLower();
    // Only web addresses: a file: or other scheme from a downloaded text must not reach local resources.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        auto failure = std::make_shared<WebRequestFailureEventArgs>();
        failure->SerialId = serialId;
        failure->Uri = uri;
        failure->ErrorMessage = QStringLiteral("Web request URI '%1' is invalid.").arg(uri);
        failure->UserData = std::move(userData);
        Log::Warning(failure->ErrorMessage);
        // A rejected address still uses up a serial id, and its failure has no start event before
        // it.
        Fire(failure);
        return serialId;
    }

    QNetworkRequest request(url);
    // Qt takes milliseconds, so the default of 10 s becomes 10000; 0 turns the time-out off.
    request.setTransferTimeout(int(m_TimeoutSeconds * 1000));
    // Follows redirects from http to https, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (postData) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        reply = Network()->post(request, *postData);
    } else {
        reply = Network()->get(request);
    }
    // Takes a copy of the user data, because the start event below moves the original away.
    m_Working.insert(serialId, Request{uri, userData, reply});
    connect(reply, &QNetworkReply::finished, this, [this, serialId] { Finish(serialId); });

    auto start = std::make_shared<WebRequestStartEventArgs>();
    start->SerialId = serialId;
    start->Uri = uri;
    start->UserData = std::move(userData);
    Fire(start);
    return serialId;
}

void WebRequestComponent::Finish(int serialId)
{
    const auto it = m_Working.find(serialId);
    if (it == m_Working.end())
        return;
    // Copied out first, since the erase invalidates the iterator and the stored request.
    const Request request = it.value();
    m_Working.erase(it);
    QNetworkReply* reply = request.reply;
    if (!reply)
        return;
    // Deletion is deferred because this runs inside the reply's own finished signal; the reply
    // stays readable until control returns to the event loop.
    reply->deleteLater();

    // Reads as 0 when no HTTP status arrived, which the range test below also treats as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        auto failure = std::make_shared<WebRequestFailureEventArgs>();
        failure->SerialId = serialId;
        failure->Uri = request.uri;
        failure->StatusCode = status;
        // RemoveWebRequest disconnects before it aborts, so a cancelled reply that gets here is
        // reported as a time-out.
        failure->ErrorMessage = reply->error() == QNetworkReply::OperationCanceledError
                                    ? QStringLiteral("Web request to '%1' timed out.").arg(request.uri)
                                    : reply->errorString();
        // Qt reports no error for some statuses outside 200 to 299, such as 304, so the message is
        // built from the status instead.
        if (reply->error() == QNetworkReply::NoError)
            failure->ErrorMessage = QStringLiteral("HTTP status %1").arg(status);
        failure->UserData = request.userData;
        Fire(failure);
        return;
    }
    auto success = std::make_shared<WebRequestSuccessEventArgs>();
    success->SerialId = serialId;
    success->Uri = request.uri;
    success->Bytes = reply->readAll();
    success->StatusCode = status;
    success->UserData = request.userData;
    Fire(success);
}

bool WebRequestComponent::RemoveWebRequest(int serialId)
{
    const auto it = m_Working.find(serialId);
    if (it == m_Working.end())
        return false;
    QPointer<QNetworkReply> reply = it.value().reply;
    m_Working.erase(it);
    if (reply) {
        // Must come before abort, which emits finished and would call back into Finish.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    return true;
}

void WebRequestComponent::RemoveAllWebRequests()
{
    // Walks a copy of the keys because each removal changes the hash.
    const QList<int> ids = m_Working.keys();
    for (int id : ids)
        RemoveWebRequest(id);
}

void WebRequestComponent::Fire(std::shared_ptr<GameEventArgs> args)
{
    if (m_Events)
        m_Events->Fire(this, std::move(args));
}

} // namespace fw
