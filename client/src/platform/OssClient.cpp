#include "platform/OssClient.h"

#include "framework/NetworkAccess.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadStorage>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace platform {

namespace {
// Set on a reply this client aborted itself, which Qt reports like a timeout.
constexpr const char* DroppedProperty = "zishiDropped";
} // namespace

// The base class is initialised before the members, so code and message are still intact for the
// what() text when they are read; the moves come afterwards.
OssException::OssException(int httpStatus, QString code, QString message, QString requestId, QString hostId)
    : std::runtime_error(QStringLiteral("%1: %2").arg(code, message).toStdString()), m_HttpStatus(httpStatus),
      m_ErrorCode(std::move(code)), m_Message(std::move(message)), m_RequestId(std::move(requestId)),
      m_HostId(std::move(hostId))
{
}

OssClient::OssClient(QString endpoint, QString accessKeyId, QString accessKeySecret, int timeoutMs,
                     QString securityToken)
    : m_Endpoint(std::move(endpoint)), m_AccessKeyId(std::move(accessKeyId)),
      m_AccessKeySecret(std::move(accessKeySecret)), m_SecurityToken(std::move(securityToken)),
      m_TimeoutMs(timeoutMs > 0 ? timeoutMs : 10000)
{
    if (!m_Endpoint.contains(QStringLiteral("://")))
        m_Endpoint.prepend(QStringLiteral("http://"));
    while (m_Endpoint.endsWith(QLatin1Char('/')))
        m_Endpoint.chop(1);
}

OssClient::~OssClient()
{
    // Aborted, each reply finishes now and its coroutine goes on without this client.
    for (const QPointer<QNetworkReply>& reply : std::exchange(m_InFlight, {}))
        if (reply) {
            reply->setProperty(DroppedProperty, true);
            reply->abort();
        }
}

QNetworkAccessManager& OssClient::Network()
{
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) {
        auto* network = new fw::NetworkAccess();
        // Gone with the application, after every client; a thread's own goes with the thread.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed, network, &QObject::deleteLater);
        managers.setLocalData(network);
    }
    return *managers.localData();
}

QString OssClient::SignatureV1(const QString& accessKeySecret, const QString& verb, const QString& contentMd5,
                               const QString& contentType, const QString& date, const QString& canonicalizedOssHeaders,
                               const QString& canonicalizedResource)
{
    // The header block ends each of its lines with a newline itself, so no separator stands
    // between it and the resource. A GET without type or extra headers signs "GET", two empty
    // lines, the date, then "/bucket/key".
    const QString stringToSign = verb + QLatin1Char('\n') + contentMd5 + QLatin1Char('\n') + contentType +
                                 QLatin1Char('\n') + date + QLatin1Char('\n') + canonicalizedOssHeaders +
                                 canonicalizedResource;
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(stringToSign.toUtf8(), accessKeySecret.toUtf8(), QCryptographicHash::Sha1)
            .toBase64());
}

QString OssClient::CanonicalizedOssHeaders(const QMap<QString, QString>& headers)
{
    // QMap iterates in key order, which provides the sorting. Names are lower-cased first, so
    // names differing in case merge and the later one wins: "X-Oss-Meta-B" with " 2 " becomes
    // "x-oss-meta-b:2".
    QMap<QString, QString> sorted;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QString name = it.key().trimmed().toLower();
        if (name.startsWith(QStringLiteral("x-oss-")))
            sorted[name] = it.value().trimmed();
    }
    QString text;
    for (auto it = sorted.begin(); it != sorted.end(); ++it)
        text += it.key() + QLatin1Char(':') + it.value() + QLatin1Char('\n');
    return text;
}

QString OssClient::HttpDate(const QDateTime& time)
{
    // The C locale keeps day and month names English whatever the system language. 14:30 at UTC+2
    // is written as 12:30 GMT.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

QString OssClient::ObjectUrl(const QString& endpoint, const QString& bucket, const QString& key)
{
    QUrl base(endpoint.contains(QStringLiteral("://")) ? endpoint : QStringLiteral("http://") + endpoint);
    const QString host = base.host();
    // A bucket name can't be put as a subdomain in front of an IP address, so it goes into the
    // path there.
    const bool pathStyle = !QHostAddress(host).isNull() || host == QStringLiteral("localhost");
    QString encodedKey;
    // Segments are encoded one by one so that the slashes between them stay literal: "a b/c.png"
    // becomes "a%20b/c.png".
    for (const QString& segment : key.split(QLatin1Char('/'))) {
        if (!encodedKey.isEmpty() || key.startsWith(QLatin1Char('/')))
            encodedKey += QLatin1Char('/');
        encodedKey += QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    QString authority = base.scheme() + QStringLiteral("://");
    if (!pathStyle)
        authority += bucket + QLatin1Char('.');
    authority += host;
    // QUrl reports -1 when the endpoint names no port, and the scheme's default then applies.
    if (base.port() > 0)
        authority += QLatin1Char(':') + QString::number(base.port());
    return pathStyle ? authority + QLatin1Char('/') + bucket + QLatin1Char('/') + encodedKey
                     : authority + QLatin1Char('/') + encodedKey;
}

OssException OssClient::ParseError(int httpStatus, const QByteArray& body, const QString& requestIdHeader)
{
    QString code, message, requestId = requestIdHeader, hostId;
    QXmlStreamReader xml(body);
    QString current;
    // The loop also ends on a parse error, so an empty or malformed body leaves whatever was read
    // so far and the fallbacks below fill in code and message.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            current = xml.name().toString();
        else if (token == QXmlStreamReader::EndElement)
            current.clear();
        else if (token == QXmlStreamReader::Characters && !current.isEmpty()) {
            // Text may come in several pieces, hence the appending. The request id is assigned
            // instead, because the document's value replaces the one from the header.
            const QString text = xml.text().toString().trimmed();
            if (current == QStringLiteral("Code"))
                code += text;
            else if (current == QStringLiteral("Message"))
                message += text;
            else if (current == QStringLiteral("RequestId"))
                requestId = text;
            else if (current == QStringLiteral("HostId"))
                hostId += text;
        }
    }
    // Replies to HEAD carry no body, so the code is derived from the status: 404 gives
    // "NoSuchKey", 503 gives "HttpStatus503".
    if (code.isEmpty())
        code = httpStatus == 404 ? QStringLiteral("NoSuchKey") : QStringLiteral("HttpStatus%1").arg(httpStatus);
    if (message.isEmpty())
        message = QStringLiteral("The object store answered with HTTP status %1.").arg(httpStatus);
    return OssException(httpStatus, code, message, requestId, hostId);
}

void OssClient::CloseIdleConnections()
{
    Network().clearConnectionCache();
}

QCoro::Task<OssClient::Reply> OssClient::Send(QString verb, QString bucket, QString key, QByteArray body,
                                              QMap<QString, QString> ossHeaders, QString contentType)
{
    if (!m_SecurityToken.isEmpty())
        ossHeaders[QStringLiteral("x-oss-security-token")] = m_SecurityToken;
    const QString date = HttpDate(QDateTime::currentDateTimeUtc());
    const QString contentMd5 =
        verb == QStringLiteral("PUT")
            ? QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toBase64())
            : QString();
    const QString resource = QLatin1Char('/') + bucket + QLatin1Char('/') + key;

    QNetworkRequest request(QUrl(ObjectUrl(m_Endpoint, bucket, key)));
    request.setRawHeader("Date", date.toLatin1());
    if (!contentMd5.isEmpty())
        request.setRawHeader("Content-MD5", contentMd5.toLatin1());
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType.toUtf8());
    for (auto it = ossHeaders.begin(); it != ossHeaders.end(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    if (!m_AccessKeyId.isEmpty()) {
        const QString signature = SignatureV1(m_AccessKeySecret, verb, contentMd5, contentType, date,
                                              CanonicalizedOssHeaders(ossHeaders), resource);
        request.setRawHeader("Authorization",
                             (QStringLiteral("OSS ") + m_AccessKeyId + QLatin1Char(':') + signature).toUtf8());
    }
    request.setTransferTimeout(m_TimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager& network = Network();
    // HEAD must go through head(): as a custom verb the reply would wait for a body that never comes.
    QNetworkReply* networkReply = verb == QStringLiteral("HEAD") ? network.head(request)
                                  : verb == QStringLiteral("GET")
                                      ? network.get(request)
                                      : network.sendCustomRequest(request, verb.toLatin1(), body);
    std::erase_if(m_InFlight, [](const QPointer<QNetworkReply>& done) { return done.isNull(); });
    m_InFlight.emplace_back(networkReply);
    const int timeoutMs = m_TimeoutMs;
    // Nothing of this client is touched after the wait: it may be gone by then.
    const QPointer<QNetworkReply> guard(networkReply);
    if (!networkReply->isFinished())
        co_await qCoro(networkReply).waitForFinished();
    if (!guard)
        throw OssClientException("The request to the object store was dropped.");

    Reply reply;
    reply.status = networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString transportError;
    if (reply.status == 0)
        transportError = networkReply->property(DroppedProperty).toBool()
                             ? QStringLiteral("The request was dropped with its client.")
                         : networkReply->error() == QNetworkReply::OperationCanceledError
                             ? QStringLiteral("The object store did not answer within %1 ms.").arg(timeoutMs)
                             : networkReply->errorString();
    for (const auto& header : networkReply->rawHeaderPairs())
        reply.headers[QString::fromLatin1(header.first).toLower()] = QString::fromUtf8(header.second);
    if (networkReply->isOpen())
        reply.body = networkReply->readAll();
    networkReply->deleteLater();

    if (reply.status == 0)
        throw OssClientException(transportError.toStdString());
    co_return reply;
}

namespace {
QString ContentTypeFor(const QString& key)
{
    // The extension is compared without regard to case, so "A.PNG" is image/png.
    const QString lower = key.toLower();
    if (lower.endsWith(QStringLiteral(".jpg")) || lower.endsWith(QStringLiteral(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(QStringLiteral(".png")))
        return QStringLiteral("image/png");
    return QStringLiteral("application/octet-stream");
}

QString Unquoted(QString eTag)
{
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (eTag.size() >= 2 && eTag.startsWith(QLatin1Char('"')) && eTag.endsWith(QLatin1Char('"')))
        eTag = eTag.mid(1, eTag.size() - 2);
    return eTag;
}
} // namespace

QCoro::Task<bool> OssClient::DoesObjectExist(QString bucket, QString key)
{
    const Reply reply = co_await Send(QStringLiteral("HEAD"), bucket, key, {}, {}, {});
    if (reply.status >= 200 && reply.status < 300)
        co_return true;
    if (reply.status == 404)
        co_return false;
    throw ParseError(reply.status, reply.body, reply.headers.value(QStringLiteral("x-oss-request-id")));
}

QCoro::Task<OssObject> OssClient::GetObject(QString bucket, QString key)
{
    const Reply reply = co_await Send(QStringLiteral("GET"), bucket, key, {}, {}, {});
    if (reply.status < 200 || reply.status >= 300)
        throw ParseError(reply.status, reply.body, reply.headers.value(QStringLiteral("x-oss-request-id")));
    OssObject object;
    object.key = key;
    object.eTag = Unquoted(reply.headers.value(QStringLiteral("etag")));
    object.content = reply.body;
    for (auto it = reply.headers.begin(); it != reply.headers.end(); ++it)
        if (it.key().startsWith(QStringLiteral("x-oss-meta-")))
            object.metadata[it.key()] = it.value();
    co_return object;
}

QCoro::Task<PutObjectResult> OssClient::PutObject(QString bucket, QString key, QByteArray content,
                                                  QMap<QString, QString> metadata)
{
    QMap<QString, QString> headers;
    for (auto it = metadata.begin(); it != metadata.end(); ++it) {
        const QString name = it.key().toLower();
        headers[name.startsWith(QStringLiteral("x-oss-meta-")) ? name : QStringLiteral("x-oss-meta-") + name] =
            it.value();
    }
    // Without an explicit type the HTTP stack would add a form type of its own, which the
    // signature would not cover.
    const Reply reply = co_await Send(QStringLiteral("PUT"), bucket, key, content, headers, ContentTypeFor(key));
    if (reply.status < 200 || reply.status >= 300)
        throw ParseError(reply.status, reply.body, reply.headers.value(QStringLiteral("x-oss-request-id")));
    co_return PutObjectResult{Unquoted(reply.headers.value(QStringLiteral("etag"))),
                              reply.headers.value(QStringLiteral("x-oss-request-id"))};
}

} // namespace platform
