#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkReply;

// The client's plain HTTP GET: sign-in API, announcement files, the version file.
// Awaited on the main thread, which keeps running frames while the request is polled.
class NetworkUtility
{
  public:
    // The body as text when the request finished, whatever its status code; nullopt when it
    // ended in error, was aborted or timed out. An invalid URL throws std::invalid_argument.
    static QCoro::Task<std::optional<QString>> Get(QString url);
    // Get with the HTTP status beside the body, for callers that must not take an error page for
    // an answer (the sign-in token).
    struct Response
    {
        int status = 0;
        QString body;
        bool Successful() const { return status >= 200 && status < 300; }
    };
    static QCoro::Task<std::optional<Response>> GetResponse(QString url);
    // Get of "http://<ServerIp>:<ServerApiPort>/api<uri>"; `uri` begins with "/" and carries its
    // query, whose values the caller passes through WebUtility::EscapeString.
    static QCoro::Task<std::optional<QString>> GetApi(QString uri);
    static QCoro::Task<std::optional<Response>> GetApiResponse(QString uri);
    static QString ApiUrl(const QString& uri);

    // Logs a request's final state; given to every request.
    static void Callback(QNetworkReply* reply);

    // Requests whose coroutine has not finished yet, and a way to end them all: on the way out the
    // shell aborts them and runs the loop until their coroutines are done, so none is left
    // suspended holding its frame when the process ends.
    static int InFlight();
    static void AbortAll();

    // How long a request may go without receiving a byte. Default 10 s.
    static void SetTransferTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds TransferTimeout();
};
