#include "TestPki.h"
#include "app_log_helpers.h"
#include "core/Constant.h"
#include "engine/Log.h"
#include "framework/TransportSecurity.h"
#include "net/NetworkUtility.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "support/Await.h"
#include "support/FakeGameServer.h"
#include "support/TestHost.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

// With a CA file the client speaks TLS to every server, gRPC and HTTP alike, and trusts that
// authority only: a certificate it did not sign, one out of its dates or one for another name is
// refused, logged with the server's address, and the call fails as one that never reached a server.
namespace {

using namespace std::chrono_literals;

class ClientTls : public ::testing::Test
{
  protected:
    void TearDown() override { fw::TransportSecurity::Disable(); }

    QString CaFile(const TestPki& pki)
    {
        const QString path = dir.filePath("ca.pem");
        EXPECT_TRUE(TestPki::Write(path.toStdString(), pki.AuthorityPem()));
        return path;
    }
    std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        EXPECT_TRUE(TestPki::Write(path, text));
        return path;
    }

    // A call over gRPC to `port`; the error's text when it failed.
    static std::optional<std::string> GrpcRefusal(int port)
    {
        RpcComponent rpc;
        rpc.ConnectToServer(TestHost::Target(port));
        try {
            Await(rpc.AccountClient().getInfo({}));
            return std::nullopt;
        } catch (const RpcError& e) {
            EXPECT_EQ(e.Code(), grpc::StatusCode::UNAVAILABLE) << e.what();
            return std::string(e.what());
        }
    }
    // A request over HTTP to `port`, as the sign-in makes it: the body when it got one.
    static std::optional<QString> HttpAnswer(int port)
    {
        const auto reply = QCoro::waitFor(
            NetworkUtility::GetResponse(QStringLiteral("http://%1:%2/api/ping").arg(TestHost::QAddress()).arg(port)));
        if (!reply)
            return std::nullopt;
        return reply->body;
    }

    // An HTTP host answering /api/ping, over TLS when given a certificate. One request a connection,
    // so stopping it waits for nobody.
    struct Api
    {
        Api(int port, const std::string& certFile = {}, const std::string& keyFile = {})
            : server(certFile.empty() ? std::make_unique<httplib::Server>()
                                      : std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()))
        {
            server->set_keep_alive_max_count(1);
            server->Get("/api/ping", [this](const httplib::Request& req, httplib::Response& res) {
                seen.push_back(req.target);
                res.set_content("pong", "text/plain");
            });
            EXPECT_TRUE(server->bind_to_port(TestHost::Address(), port));
            thread = std::thread([this] { server->listen_after_bind(); });
        }
        ~Api()
        {
            server->stop();
            thread.join();
        }
        std::unique_ptr<httplib::Server> server;
        std::vector<std::string> seen;
        std::thread thread;
    };

    QTemporaryDir dir;
    TestPki authority;
};

TEST(TransportSecurity, HttpBecomesHttpsOnTheSamePortOnlyWhileTlsIsOn)
{
    const QUrl api(QStringLiteral("http://127.0.0.1:9899/api/login?phone=1"));
    EXPECT_EQ(fw::TransportSecurity::Secure(api), api) << "plaintext unless told otherwise";
    QTemporaryDir dir;
    const QString missing = dir.filePath("no-such-ca.pem");
    QString error;
    EXPECT_FALSE(fw::TransportSecurity::Enable(missing, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_TRUE(fw::TransportSecurity::Enabled()) << "a broken CA file trusts nobody; it never means plaintext";
    EXPECT_TRUE(fw::TransportSecurity::AuthorityPem().isEmpty());

    const struct
    {
        const char* from;
        const char* to;
    } cases[] = {
        {"http://127.0.0.1:9899/api/login?phone=1", "https://127.0.0.1:9899/api/login?phone=1"},
        {"HTTP://game.example/Announcement/1.txt", "https://game.example:80/Announcement/1.txt"},
        {"https://127.0.0.1:8899/brindlecove/stock/1.jpg", "https://127.0.0.1:8899/brindlecove/stock/1.jpg"},
        {"file:///etc/passwd", "file:///etc/passwd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fw::TransportSecurity::Secure(QUrl(c.from)).toString(), QString::fromLatin1(c.to)) << c.from;
    fw::TransportSecurity::Disable();
    EXPECT_FALSE(fw::TransportSecurity::Enabled());
}

TEST_F(ClientTls, OnlyTheTrustedAuthoritysCertificateForThisNameInItsDatesIsTaken)
{
    const std::string host = TestHost::Address();
    TestPki stranger("another authority");
    const struct
    {
        const char* name;
        const TestPki* trusted;
        TestPki::Leaf leaf;
        bool taken;
    } cases[] = {
        {"the authority's certificate for this address", &authority, {{host}}, true},
        {"a wrong CA", &stranger, {{host}}, false},
        {"an expired certificate", &authority, {{host}, -48h, -24h}, false},
        {"the wrong host name", &authority, {{"127.0.0.251", "game.zishi.test"}}, false},
    };
    // Each case on ports of its own: Qt keeps a connection's trust for the host and port it went to.
    int port = 19'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TestPki::Pem served = authority.Issue(c.leaf);
        QString error;
        ASSERT_TRUE(fw::TransportSecurity::Enable(CaFile(*c.trusted), &error)) << error.toStdString();
        const int grpcPort = ++port, httpPort = ++port;
        FakeGameServer game(TestHost::Target(grpcPort));
        game.UseTls(served.cert, served.key);
        game.Start();
        Api api(httpPort, File("server.crt", served.cert), File("server.key", served.key));
        Log::ClearHistory();

        const std::optional<std::string> grpcRefusal = GrpcRefusal(grpcPort);
        EXPECT_EQ(!grpcRefusal, c.taken) << grpcRefusal.value_or("");
        const std::optional<QString> answer = HttpAnswer(httpPort);
        EXPECT_EQ(answer.value_or(QStringLiteral("<none>")),
                  c.taken ? QStringLiteral("pong") : QStringLiteral("<none>"));
        if (!c.taken) {
            EXPECT_TRUE(
                LogHas(QStringLiteral("TLS: refused the certificate of %1:%2").arg(TestHost::QAddress()).arg(httpPort)))
                << Log::LastLines(10).join('\n').toStdString();
            // gRPC's reason names the address and what was wrong; the screens log it with the method.
            EXPECT_NE(grpcRefusal->find(TestHost::Target(grpcPort)), std::string::npos) << *grpcRefusal;
            EXPECT_TRUE(grpcRefusal->find("certificate") != std::string::npos) << *grpcRefusal;
        }
        game.Stop();
    }
}

TEST_F(ClientTls, APlaintextServerIsNeverSpokenToInTheClear)
{
    QString error;
    ASSERT_TRUE(fw::TransportSecurity::Enable(CaFile(authority), &error)) << error.toStdString();
    FakeGameServer game(TestHost::Target(19'100));
    game.Start();
    Api api(19'101);

    EXPECT_TRUE(GrpcRefusal(19'100));
    EXPECT_FALSE(HttpAnswer(19'101));
    EXPECT_TRUE(api.seen.empty()) << "no request went out in the clear";
    EXPECT_EQ(game.CallCount("getInfo"), 0u);
}

} // namespace
