#include "platform/OssClient.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <thread>

namespace {

using platform::OssClient;

TEST(OssSignatureTest, MatchesAWorkedExampleOfTheV1Formula)
{
    // Expected value computed independently: printf 'PUT\n<md5>\ntext/html\n<date>\n<headers><resource>' |
    // openssl dgst -sha1 -hmac <secret> -binary | base64
    const QString headers = OssClient::CanonicalizedOssHeaders(
        {{"X-OSS-Meta-Author", "foo@example.com"}, {"x-oss-magic", " abracadabra "}, {"Content-Type", "text/html"}});
    EXPECT_EQ(headers, QStringLiteral("x-oss-magic:abracadabra\nx-oss-meta-author:foo@example.com\n"));
    EXPECT_EQ(OssClient::SignatureV1(QStringLiteral("OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV"), QStringLiteral("PUT"),
                                     QStringLiteral("ODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM="),
                                     QStringLiteral("text/html"), QStringLiteral("Thu, 17 Nov 2005 18:49:58 GMT"),
                                     headers, QStringLiteral("/oss-example/nelson")),
              QStringLiteral("fV5fq7DPwNbrrig7nvUSZIVyruI="));
    EXPECT_EQ(OssClient::HttpDate(QDateTime(QDate(2005, 11, 17), QTime(18, 49, 58), Qt::UTC)),
              QStringLiteral("Thu, 17 Nov 2005 18:49:58 GMT"));
}

TEST(OssSignatureTest, AddressesIpEndpointsPathStyleAndNamedHostsVirtualHostStyle)
{
    EXPECT_EQ(OssClient::ObjectUrl("http://127.0.0.1:8899", "brindlecove", "stock/12.jpg"),
              QStringLiteral("http://127.0.0.1:8899/brindlecove/stock/12.jpg"));
    EXPECT_EQ(OssClient::ObjectUrl("https://oss-cn-hangzhou.aliyuncs.com", "brindlecove", "stock/12.jpg"),
              QStringLiteral("https://brindlecove.oss-cn-hangzhou.aliyuncs.com/stock/12.jpg"));
    EXPECT_EQ(OssClient::ObjectUrl("http://localhost:8899", "b", "a b/c#d.jpg"),
              QStringLiteral("http://localhost:8899/b/a%20b/c%23d.jpg"));
}

TEST(OssSignatureTest, ErrorDocumentsGiveCodeMessageRequestAndHost)
{
    const auto error = OssClient::ParseError(403, R"(<?xml version="1.0" encoding="UTF-8"?>
        <Error><Code>SignatureDoesNotMatch</Code><Message>The request signature we calculated does not match.</Message>
        <RequestId>5C3D9175B6FC201293AD</RequestId><HostId>brindlecove.127.0.0.1</HostId></Error>)",
                                             QStringLiteral("header-id"));
    EXPECT_EQ(error.HttpStatus(), 403);
    EXPECT_EQ(error.ErrorCode(), QStringLiteral("SignatureDoesNotMatch"));
    EXPECT_EQ(error.Message(), QStringLiteral("The request signature we calculated does not match."));
    EXPECT_EQ(error.RequestId(), QStringLiteral("5C3D9175B6FC201293AD"));
    EXPECT_EQ(error.HostId(), QStringLiteral("brindlecove.127.0.0.1"));

    const auto bare = OssClient::ParseError(404, "", QStringLiteral("rid"));
    EXPECT_EQ(bare.ErrorCode(), QStringLiteral("NoSuchKey"));
    EXPECT_EQ(bare.RequestId(), QStringLiteral("rid"));
    EXPECT_FALSE(bare.Message().isEmpty());
}

// A small store that checks signatures with the formula written out here, independent of the client.
class FakeStore
{
  public:
    static constexpr const char* Id = "LTAItestkeyid0000000000";
    static constexpr const char* Secret = "testsecret000000000000000000000";

    FakeStore()
    {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_Mutex);
            m_Requests.push_back(request.method + " " + request.path);
            if (m_DelayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_DelayMs));
            const std::string key = request.path.substr(std::string("/brindlecove/").size());
            if (!Authorized(request, "/brindlecove/" + key)) {
                Fail(response, 403, "SignatureDoesNotMatch");
                return;
            }
            if (request.method == "PUT") {
                m_Objects[key] = request.body;
                m_Types[key] = request.get_header_value("Content-Type");
                response.set_header("ETag", ETag(request.body));
                return;
            }
            auto it = m_Objects.find(key);
            if (it == m_Objects.end()) {
                Fail(response, 404, "NoSuchKey");
                return;
            }
            response.set_header("ETag", ETag(it->second));
            if (request.method == "GET")
                response.set_content(it->second, "image/jpeg");
            else
                response.set_header("Content-Length", std::to_string(it->second.size()));
        };
        m_Server.Put(R"(/brindlecove/.*)", handler);
        m_Server.Get(R"(/brindlecove/.*)", handler);
        m_Port = m_Server.bind_to_any_port("127.0.0.61");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        while (!m_Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FakeStore()
    {
        m_Server.stop();
        m_Thread.join();
    }
    QString Endpoint() const { return QStringLiteral("http://127.0.0.61:%1").arg(m_Port); }
    void SetDelay(int ms) { m_DelayMs = ms; }
    std::string TypeOf(const std::string& key)
    {
        std::lock_guard lock(m_Mutex);
        return m_Types[key];
    }

  private:
    static std::string ETag(const std::string& body)
    {
        return "\"" +
               QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Md5)
                   .toHex()
                   .toUpper()
                   .toStdString() +
               "\"";
    }
    static void Fail(httplib::Response& response, int status, const std::string& code)
    {
        response.status = status;
        response.set_header("x-oss-request-id", "REQ" + std::to_string(status));
        if (status != 404)
            response.set_content(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>" + code +
                    "</Code><Message>refused</Message><RequestId>REQ</RequestId><HostId>127.0.0.61</HostId></Error>",
                "application/xml");
    }
    static bool Authorized(const httplib::Request& request, const std::string& resource)
    {
        std::string ossHeaders;
        for (const auto& [name, value] :
             std::map<std::string, std::string>(request.headers.begin(), request.headers.end())) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (lower.rfind("x-oss-", 0) == 0)
                ossHeaders += lower + ":" + value + "\n";
        }
        const std::string toSign = request.method + "\n" + request.get_header_value("Content-MD5") + "\n" +
                                   request.get_header_value("Content-Type") + "\n" + request.get_header_value("Date") +
                                   "\n" + ossHeaders + resource;
        const QByteArray signature =
            QMessageAuthenticationCode::hash(QByteArray::fromStdString(toSign), Secret, QCryptographicHash::Sha1)
                .toBase64();
        if (request.method == "PUT" &&
            request.get_header_value("Content-MD5") !=
                QCryptographicHash::hash(QByteArray::fromStdString(request.body), QCryptographicHash::Md5)
                    .toBase64()
                    .toStdString())
            return false;
        return request.get_header_value("Authorization") == std::string("OSS ") + Id + ":" + signature.toStdString();
    }

    httplib::Server m_Server;
    std::thread m_Thread;
    int m_Port = 0;
    int m_DelayMs = 0;
    std::mutex m_Mutex;
    std::vector<std::string> m_Requests;
    std::map<std::string, std::string> m_Objects, m_Types;
};

TEST(OssClientTest, PutThenExistsAndGetWithTheETagAgainstASigningStore)
{
    FakeStore store;
    OssClient client(store.Endpoint(), FakeStore::Id, FakeStore::Secret, 5000);
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(5000, 'x');

    EXPECT_FALSE(client.DoesObjectExist(QStringLiteral("brindlecove"), QStringLiteral("stock/12.jpg")));
    const auto put =
        client.PutObject(QStringLiteral("brindlecove"), QStringLiteral("stock/12.jpg"), jpeg, {{"Owner", "7"}});
    const QString md5 = QCryptographicHash::hash(jpeg, QCryptographicHash::Md5).toHex().toUpper();
    EXPECT_EQ(put.eTag, md5);
    EXPECT_EQ(store.TypeOf("stock/12.jpg"), "image/jpeg");
    EXPECT_TRUE(client.DoesObjectExist(QStringLiteral("brindlecove"), QStringLiteral("stock/12.jpg")));
    const auto object = client.GetObject(QStringLiteral("brindlecove"), QStringLiteral("stock/12.jpg"));
    EXPECT_EQ(object.eTag, md5);
    EXPECT_EQ(object.content, jpeg);

    try {
        client.GetObject(QStringLiteral("brindlecove"), QStringLiteral("stock/13.jpg"));
        ADD_FAILURE() << "a missing object must throw";
    } catch (const platform::OssException& e) {
        EXPECT_EQ(e.HttpStatus(), 404);
        EXPECT_EQ(e.ErrorCode(), QStringLiteral("NoSuchKey"));
        EXPECT_EQ(e.RequestId(), QStringLiteral("REQ404"));
    }
}

TEST(OssClientTest, WrongSecretUnreachableStoreAndSlowStoreAreDistinctErrors)
{
    FakeStore store;
    OssClient wrong(store.Endpoint(), FakeStore::Id, QStringLiteral("not-the-secret"), 5000);
    try {
        wrong.PutObject(QStringLiteral("brindlecove"), QStringLiteral("stock/1.jpg"), "\xFF\xD8\xFF");
        ADD_FAILURE() << "a bad signature must throw";
    } catch (const platform::OssException& e) {
        EXPECT_EQ(e.ErrorCode(), QStringLiteral("SignatureDoesNotMatch"));
        EXPECT_EQ(e.Message(), QStringLiteral("refused"));
        EXPECT_EQ(e.HostId(), QStringLiteral("127.0.0.61"));
    }

    // Nobody listens on port 1 of this loopback address.
    OssClient nowhere(QStringLiteral("http://127.0.0.61:1"), FakeStore::Id, FakeStore::Secret, 2000);
    EXPECT_THROW(nowhere.DoesObjectExist(QStringLiteral("brindlecove"), QStringLiteral("stock/1.jpg")),
                 platform::OssClientException);

    store.SetDelay(1500);
    OssClient impatient(store.Endpoint(), FakeStore::Id, FakeStore::Secret, 300);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(impatient.GetObject(QStringLiteral("brindlecove"), QStringLiteral("stock/1.jpg")),
                 platform::OssClientException);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
}

} // namespace
