#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>

#include <stdexcept>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// The object store answered with an error document.
class OssException : public std::runtime_error
{
  public:
    OssException(int httpStatus, QString code, QString message, QString requestId, QString hostId);
    int HttpStatus() const { return m_HttpStatus; }
    const QString& ErrorCode() const { return m_ErrorCode; }
    const QString& Message() const { return m_Message; }
    const QString& RequestId() const { return m_RequestId; }
    const QString& HostId() const { return m_HostId; }

  private:
    int m_HttpStatus;
    QString m_ErrorCode, m_Message, m_RequestId, m_HostId;
};

// The request never got an answer from the store (connection refused, timeout, ...).
class OssClientException : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

struct OssObject
{
    QString key;
    QString eTag;
    QByteArray content;
    QMap<QString, QString> metadata;
};

struct PutObjectResult
{
    QString eTag;
    QString requestId;
};

// A client of the OSS REST protocol with version 1 request signatures:
//   Authorization: OSS <AccessKeyId>:<base64(HMAC-SHA1(secret, VERB \n Content-MD5 \n Content-Type \n
//                                      Date \n CanonicalizedOSSHeaders CanonicalizedResource))>
// with CanonicalizedResource "/<bucket>/<key>". An endpoint whose host is an IP address or
// "localhost" is addressed path-style (http://host:port/<bucket>/<key>), any other host
// virtual-host style (http://<bucket>.host/<key>).
// Requests go out at once and are awaited on the calling thread (the main thread), which goes on
// meanwhile: Qt's HTTP thread does the network's work, and every client of the thread shares one
// network manager, so requests to one store reuse its connection. Errors throw OssException /
// OssClientException at the await. Destroying the client ends its requests in flight, which then
// throw OssClientException.
class OssClient
{
  public:
    // With a security token (temporary credentials, such as an upload grant) every request carries it
    // as x-oss-security-token, signed with the other x-oss-* headers.
    OssClient(QString endpoint, QString accessKeyId, QString accessKeySecret, int timeoutMs = 10000,
              QString securityToken = {});
    ~OssClient();
    OssClient(const OssClient&) = delete;
    OssClient& operator=(const OssClient&) = delete;

    QCoro::Task<bool> DoesObjectExist(QString bucket, QString key);
    QCoro::Task<OssObject> GetObject(QString bucket, QString key);
    QCoro::Task<PutObjectResult> PutObject(QString bucket, QString key, QByteArray content,
                                           QMap<QString, QString> metadata = {});

    static QString SignatureV1(const QString& accessKeySecret, const QString& verb, const QString& contentMd5,
                               const QString& contentType, const QString& date, const QString& canonicalizedOssHeaders,
                               const QString& canonicalizedResource);
    // Lower-cased x-oss-* headers sorted by name, each "name:value\n".
    static QString CanonicalizedOssHeaders(const QMap<QString, QString>& headers);
    static QString HttpDate(const QDateTime& time);
    static QString ObjectUrl(const QString& endpoint, const QString& bucket, const QString& key);
    // Reads the error document; missing elements stay empty.
    static OssException ParseError(int httpStatus, const QByteArray& body, const QString& requestIdHeader);

    int TimeoutMs() const { return m_TimeoutMs; }

    // Closes the calling thread's idle connections to object stores, which are otherwise kept for the
    // next request; a store shutting down need not wait for them to time out.
    static void CloseIdleConnections();

  private:
    struct Reply
    {
        int status = 0;
        QMap<QString, QString> headers; // names lower-cased
        QByteArray body;
    };
    QCoro::Task<Reply> Send(QString verb, QString bucket, QString key, QByteArray body,
                            QMap<QString, QString> ossHeaders, QString contentType);
    // The network manager of the calling thread, made on first use.
    static QNetworkAccessManager& Network();

    QString m_Endpoint;
    QString m_AccessKeyId;
    QString m_AccessKeySecret;
    QString m_SecurityToken;
    int m_TimeoutMs;
    std::vector<QPointer<QNetworkReply>> m_InFlight;
};

} // namespace platform
