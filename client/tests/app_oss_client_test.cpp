#include "platform/OssClient.h"
#include "support/Await.h"
#include "support/FakeObjectStore.h"
#include "support/TestHost.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

using platform::OssClient;

TEST(OssSignatureTest, MatchesAWorkedExampleOfTheV1Formula)
{
    // Expected value computed independently: printf 'PUT\n<md5>\ntext/html\n<date>\n<headers><resource>' |
    // openssl dgst -sha1 -hmac <secret> -binary | base64
    const QString headers = OssClient::CanonicalizedOssHeaders(
        {{"X-OSS-Meta-Author", "foo@example.com"}, {"x-oss-magic", " abracadabra "}, {"Content-Type", "text/html"}});
    // Content-Type is dropped because it lacks the x-oss- prefix. The names are lowercased and
    // sorted, so x-oss-magic comes before x-oss-meta-author, the blanks around abracadabra are
    // trimmed, and each header ends with a newline.
    EXPECT_EQ(headers, QStringLiteral("x-oss-magic:abracadabra\nx-oss-meta-author:foo@example.com\n"));
    // The header block stands directly before the resource in the signed text, so its final
    // newline is the separator between the two.
    EXPECT_EQ(OssClient::SignatureV1(QStringLiteral("OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV"), QStringLiteral("PUT"),
                                     QStringLiteral("ODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM="),
                                     QStringLiteral("text/html"), QStringLiteral("Thu, 17 Nov 2005 18:49:58 GMT"),
                                     headers, QStringLiteral("/oss-example/nelson")),
              QStringLiteral("fV5fq7DPwNbrrig7nvUSZIVyruI="));
    // The date is part of the signed text, so a single differing character in its format would
    // give another signature.
    EXPECT_EQ(OssClient::HttpDate(QDateTime(QDate(2005, 11, 17), QTime(18, 49, 58), Qt::UTC)),
              QStringLiteral("Thu, 17 Nov 2005 18:49:58 GMT"));
}

TEST(OssSignatureTest, AddressesIpEndpointsPathStyleAndNamedHostsVirtualHostStyle)
{
    // A bucket name cannot be put in front of an IP address as a host label, so it becomes the
    // first path segment instead.
    EXPECT_EQ(OssClient::ObjectUrl("http://127.0.0.1:8899", "brindlecove", "stock/12.jpg"),
              QStringLiteral("http://127.0.0.1:8899/brindlecove/stock/12.jpg"));
    EXPECT_EQ(OssClient::ObjectUrl("https://oss-cn-hangzhou.aliyuncs.com", "brindlecove", "stock/12.jpg"),
              QStringLiteral("https://brindlecove.oss-cn-hangzhou.aliyuncs.com/stock/12.jpg"));
    // The slash stays a separator while the space and the # are escaped; a bare # would start a
    // fragment and cut the key to "a b/c".
    EXPECT_EQ(OssClient::ObjectUrl("http://localhost:8899", "b", "a b/c#d.jpg"),
              QStringLiteral("http://localhost:8899/b/a%20b/c%23d.jpg"));
}

TEST(OssSignatureTest, ErrorDocumentsGiveCodeMessageRequestAndHost)
{
    // The body's RequestId wins over the id passed as the last argument.
    const auto error = OssClient::ParseError(403, R"(<?xml version="1.0" encoding="UTF-8"?>
        <Error><Code>SignatureDoesNotMatch</Code><Message>The request signature we calculated does not match.</Message>
        <RequestId>5C3D9175B6FC201293AD</RequestId><HostId>brindlecove.127.0.0.1</HostId></Error>)",
                                             QStringLiteral("header-id"));
    EXPECT_EQ(error.HttpStatus(), 403);
    EXPECT_EQ(error.ErrorCode(), QStringLiteral("SignatureDoesNotMatch"));
    EXPECT_EQ(error.Message(), QStringLiteral("The request signature we calculated does not match."));
    EXPECT_EQ(error.RequestId(), QStringLiteral("5C3D9175B6FC201293AD"));
    EXPECT_EQ(error.HostId(), QStringLiteral("brindlecove.127.0.0.1"));

    // With an empty body the error is filled from what is left: 404 becomes NoSuchKey, the request
    // id is the one passed in, and the message is still not empty.
    const auto bare = OssClient::ParseError(404, "", QStringLiteral("rid"));
    EXPECT_EQ(bare.ErrorCode(), QStringLiteral("NoSuchKey"));
    EXPECT_EQ(bare.RequestId(), QStringLiteral("rid"));
    EXPECT_FALSE(bare.Message().isEmpty());
}

TEST(OssClientTest, PutThenExistsAndGetWithTheETagAgainstASigningStore)
{
    FakeObjectStore store;
    OssClient client(store.Endpoint(), FakeObjectStore::Id, FakeObjectStore::Secret, 5000);
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(5000, 'x');

    EXPECT_FALSE(Await(client.DoesObjectExist(QStringLiteral("brindlecove"), QStringLiteral("stock/12.jpg"))));
    const auto put =
        Await(client.PutObject(QStringLiteral("brindlecove"), QStringLiteral("stock/12.jpg"), jpeg, {{"Owner", "7"}}));
    const QString md5 = QCryptographicHash::hash(jpeg, QCryptographicHash::Md5).toHex().toUpper();
    EXPECT_EQ(put.eTag, md5);
    EXPECT_EQ(store.TypeOf("stock/12.jpg"), "image/jpeg");
    EXPECT_TRUE(Await(client.DoesObjectExist(QStringLiteral("brindlecove"), QStringLiteral("stock/12.jpg"))));
    const auto object = Await(client.GetObject(QStringLiteral("brindlecove"), QStringLiteral("stock/12.jpg")));
    EXPECT_EQ(object.eTag, md5);
    EXPECT_EQ(object.content, jpeg);

    try {
        Await(client.GetObject(QStringLiteral("brindlecove"), QStringLiteral("stock/13.jpg")));
        ADD_FAILURE() << "a missing object must throw";
    } catch (const platform::OssException& e) {
        EXPECT_EQ(e.HttpStatus(), 404);
        EXPECT_EQ(e.ErrorCode(), QStringLiteral("NoSuchKey"));
        EXPECT_EQ(e.RequestId(), QStringLiteral("REQ404"));
    }
}

TEST(OssClientTest, WrongSecretUnreachableStoreAndSlowStoreAreDistinctErrors)
{
    FakeObjectStore store;
    OssClient wrong(store.Endpoint(), FakeObjectStore::Id, QStringLiteral("not-the-secret"), 5000);
    try {
        Await(wrong.PutObject(QStringLiteral("brindlecove"), QStringLiteral("stock/1.jpg"), "\xFF\xD8\xFF"));
        ADD_FAILURE() << "a bad signature must throw";
    } catch (const platform::OssException& e) {
        EXPECT_EQ(e.ErrorCode(), QStringLiteral("SignatureDoesNotMatch"));
        EXPECT_EQ(e.Message(), QStringLiteral("refused"));
        EXPECT_EQ(e.HostId(), QStringLiteral("brindlecove.loopback"));
    }

    OssClient nowhere(QStringLiteral("http://") + QString::fromStdString(TestHost::Target(TestHost::ClosedPort)),
                      FakeObjectStore::Id, FakeObjectStore::Secret, 2000);
    EXPECT_THROW(Await(nowhere.DoesObjectExist(QStringLiteral("brindlecove"), QStringLiteral("stock/1.jpg"))),
                 platform::OssClientException);

    store.SetDelay(1500);
    OssClient impatient(store.Endpoint(), FakeObjectStore::Id, FakeObjectStore::Secret, 300);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(Await(impatient.GetObject(QStringLiteral("brindlecove"), QStringLiteral("stock/1.jpg"))),
                 platform::OssClientException);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
}

} // namespace
