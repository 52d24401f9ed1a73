#include "net/NetworkUtility.h"

#include "core/Constant.h"
#include "engine/Log.h"
#include "framework/NetworkAccess.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <atomic>
#include <stdexcept>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);
std::atomic<std::chrono::milliseconds::rep> g_TransferTimeoutMs{10000};

// Dynamic properties a reply carries so Callback can tell its final state apart.
constexpr const char* kGotResponse = "zishi.gotResponse";
constexpr const char* kLastActivityMs = "zishi.lastActivityMs";
constexpr const char* kTimedOut = "zishi.timedOut";

enum class FinalState { Finished, Error, Aborted, ConnectTimeout, ProcessingTimeout };

QElapsedTimer& Clock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

QNetworkAccessManager* Manager()
{
    // Parented to the application so it goes before Qt's network stack does.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new fw::NetworkAccess(QCoreApplication::instance());
    return manager;
}

QList<QPointer<QNetworkReply>>& InFlightReplies()
{
    static QList<QPointer<QNetworkReply>> replies;
    return replies;
}
int g_InFlight = 0; // main thread only, as the requests are

// Counts a request from its start to the end of its coroutine, whichever way it ends.
struct InFlightMark
{
    explicit InFlightMark(QNetworkReply* reply) : reply(reply)
    {
        ++g_InFlight;
        InFlightReplies().append(reply);
    }
    ~InFlightMark()
    {
        --g_InFlight;
        InFlightReplies().removeIf([this](const QPointer<QNetworkReply>& r) { return !r || r == reply; });
    }
    InFlightMark(const InFlightMark&) = delete;
    InFlightMark& operator=(const InFlightMark&) = delete;
    QPointer<QNetworkReply> reply;
};

bool HasHttpStatus(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

FinalState Classify(QNetworkReply* reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return FinalState::Finished;
    // A reply with a status line whose error is only the status class (4xx/5xx) did finish.
    const bool httpStatusError =
        (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
        (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::UnknownServerError &&
         error != QNetworkReply::ProtocolUnknownError && error != QNetworkReply::ProtocolInvalidOperationError &&
         error != QNetworkReply::ProtocolFailure);
    if (httpStatusError && HasHttpStatus(reply))
        return FinalState::Finished;
    if (reply->property(kTimedOut).toBool())
        return reply->property(kGotResponse).toBool() ? FinalState::ProcessingTimeout : FinalState::ConnectTimeout;
    if (error == QNetworkReply::OperationCanceledError)
        return FinalState::Aborted;
    if (error == QNetworkReply::TimeoutError)
        return FinalState::ConnectTimeout;
    return FinalState::Error;
}

// Qt's error texts may quote the URL, whose query carries the phone number and the SMS code;
// those never reach the log.
QString WithoutQuery(QString message, const QUrl& url)
{
    for (const QString& query : {url.query(QUrl::FullyEncoded), url.query(QUrl::FullyDecoded)}) {
        if (!query.isEmpty())
            message.replace(query, QStringLiteral("…"));
    }
    return message;
}

} // namespace

void NetworkUtility::SetTransferTimeout(std::chrono::milliseconds timeout)
{
    g_TransferTimeoutMs.store(timeout.count());
}

std::chrono::milliseconds NetworkUtility::TransferTimeout()
{
    return std::chrono::milliseconds(g_TransferTimeoutMs.load());
}

QString NetworkUtility::ApiUrl(const QString& uri)
{
    return QStringLiteral("http://%1:%2/api%3")
        .arg(Constant::Setting::ServerIp)
        .arg(Constant::Setting::ServerApiPort)
        .arg(uri);
}

QCoro::Task<std::optional<QString>> NetworkUtility::GetApi(QString uri)
{
    return Get(ApiUrl(uri));
}

QCoro::Task<std::optional<NetworkUtility::Response>> NetworkUtility::GetApiResponse(QString uri)
{
    return GetResponse(ApiUrl(uri));
}

QCoro::Task<std::optional<QString>> NetworkUtility::Get(QString url)
{
    std::optional<Response> response = co_await GetResponse(std::move(url));
    if (!response)
        co_return std::nullopt;
    co_return std::move(response->body);
}

QCoro::Task<std::optional<NetworkUtility::Response>> NetworkUtility::GetResponse(QString url)
{
    const QUrl target(url, QUrl::StrictMode);
    const QString scheme = target.scheme();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw std::invalid_argument("NetworkUtility::Get: not an http(s) URL: " + url.toStdString());

    // The poll loop enforces the transfer timeout itself rather than through
    // QNetworkRequest::setTransferTimeout: Qt ends a timed-out reply as a plain cancel, which
    // could not be told from an abort, nor a silent host from a stalled reply.
    const qint64 timeoutMs = TransferTimeout().count();
    QNetworkRequest request(target);
    QPointer<QNetworkReply> reply = Manager()->get(request);
    reply->setProperty(kGotResponse, false);
    reply->setProperty(kTimedOut, false);
    reply->setProperty(kLastActivityMs, Clock().elapsed());
    QNetworkReply* raw = reply.data();
    const InFlightMark mark(raw);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw] {
        raw->setProperty(kGotResponse, true);
        raw->setProperty(kLastActivityMs, Clock().elapsed());
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64) {
        if (received > 0)
            raw->setProperty(kGotResponse, true);
        raw->setProperty(kLastActivityMs, Clock().elapsed());
    });
    QObject::connect(raw, &QNetworkReply::finished, raw, [raw] { Callback(raw); });

    while (reply && !reply->isFinished()) {
        if (Clock().elapsed() - reply->property(kLastActivityMs).toLongLong() >= timeoutMs) {
            reply->setProperty(kTimedOut, true);
            reply->abort();
            break;
        }
        co_await QCoro::sleepFor(kPollInterval);
    }
    if (!reply)
        co_return std::nullopt;

    std::optional<Response> result;
    if (Classify(reply) == FinalState::Finished) {
        result.emplace();
        result->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An empty body is still a body (an empty token), never "no text".
        result->body = QString::fromUtf8(reply->readAll());
        if (result->body.isNull())
            result->body = QString(QLatin1String(""));
    }
    reply->deleteLater();
    co_return result;
}

int NetworkUtility::InFlight()
{
    return g_InFlight;
}

void NetworkUtility::AbortAll()
{
    // A copy: an abort finishes its reply at once, and the list may change under the loop.
    const QList<QPointer<QNetworkReply>> replies = InFlightReplies();
    for (const QPointer<QNetworkReply>& reply : replies)
        if (reply && !reply->isFinished())
            reply->abort();
}

void NetworkUtility::Callback(QNetworkReply* reply)
{
    switch (Classify(reply)) {
    case FinalState::Finished: {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status < 300)
            return;
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QString body = QString::fromUtf8(reply->peek(reply->bytesAvailable()));
        Log::Warning(QStringLiteral(
                         "Request finished Successfully, but the server sent an error. Status Code: %1-%2 Message: %3")
                         .arg(status)
                         .arg(reason, body));
        return;
    }
    case FinalState::Error:
        // Qt reports failures as codes, never with a stack trace to add.
        Log::Error(QStringLiteral("Request Finished with Error! ") + WithoutQuery(reply->errorString(), reply->url()) +
                   QLatin1Char('\n') + QStringLiteral("No Exception"));
        return;
    case FinalState::Aborted:
        Log::Warning(QStringLiteral("Request Aborted!"));
        return;
    case FinalState::ConnectTimeout:
        Log::Error(QStringLiteral("Connection Timed Out!"));
        return;
    case FinalState::ProcessingTimeout:
        Log::Error(QStringLiteral("Processing the request Timed Out!"));
        return;
    }
}
