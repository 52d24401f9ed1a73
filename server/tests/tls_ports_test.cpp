// The real server with --tls-cert and --tls-key: every port speaks TLS with the certificate it was
// given, a client that trusts its authority signs in and reads over it, and what no player's client
// would accept (another authority, a certificate out of its dates or for another name) is refused
// by the client; a plaintext client on any port is answered in its own protocol and closed.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "main.grpc.pb.h"
#include "support/RawHttp.h"
#include "support/ServerProcess.h"
#include "support/SmsLog.h"
#include "support/TestPki.h"

namespace pb = com::brindlecove::grpc::service;
using namespace std::chrono_literals;

namespace {
const char* const Host = "127.0.0.187";
const int GrpcPort = 19870, ApiPort = 19871, ContentPort = 19872, OssPort = 19873;
const char* const Phone = "13700005555";

class TlsPorts : public ::testing::Test
{
  protected:
    TlsPorts()
    {
        char pattern[] = "/tmp/zishi-tls-ports-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
        token = MintTokens(dir, {Phone}).at(0);
    }
    ~TlsPorts() override
    {
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Starts the server with this certificate; false when it did not come up.
    bool Start(const TestPki::Pem& leaf)
    {
        server.reset();
        if (!TestPki::Write(dir + "/server.crt", leaf.cert) || !TestPki::Write(dir + "/server.key", leaf.key))
            return false;
        server = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--data", dir, "--host", Host, "--grpc-port", std::to_string(GrpcPort), "--api-port",
            std::to_string(ApiPort), "--content-port", std::to_string(ContentPort), "--oss-port",
            std::to_string(OssPort), "--tls-cert", dir + "/server.crt", "--tls-key", dir + "/server.key"});
        return server->Start() && WaitForPort(Host, GrpcPort, 20) && WaitForPort(Host, OssPort, 20);
    }

    // Signs in over a TLS channel that trusts `authorityPem`; the status of the call.
    grpc::Status SignIn(const std::string& authorityPem, int32_t* code = nullptr) const
    {
        grpc::SslCredentialsOptions options;
        options.pem_root_certs = authorityPem;
        grpc::ChannelArguments args;
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        auto channel = grpc::CreateCustomChannel(std::string(Host) + ":" + std::to_string(GrpcPort),
                                                 grpc::SslCredentials(options), args);
        auto account = pb::Account::NewStub(channel);
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + 5s);
        pb::Token t;
        t.set_token(token);
        pb::Code reply;
        const grpc::Status status = account->auth(&context, t, &reply);
        if (code)
            *code = reply.code();
        return status;
    }

    TestPki authority;
    std::string dir, token;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(TlsPorts, EveryPortSpeaksTlsAndAnswersPlaintextInItsOwnProtocol)
{
    ASSERT_TRUE(Start(authority.Issue({{Host}})));

    int32_t code = -1;
    const grpc::Status signedIn = SignIn(authority.AuthorityPem(), &code);
    ASSERT_TRUE(signedIn.ok()) << signedIn.error_message();
    EXPECT_EQ(code, 0);
    const std::string pem = authority.AuthorityPem();
    EXPECT_EQ(RawGet(Host, ApiPort, "/api/login?phone=1&code=2", {}, pem).body, "1");
    EXPECT_EQ(RawGet(Host, ContentPort, "/Announcement/none.txt", {}, pem).status, 404);
    EXPECT_EQ(RawGet(Host, OssPort, "/brindlecove/stock/1.jpg", {}, pem).status, 404);

    // Plaintext: a 400 that says why on every HTTP port, a GOAWAY that says why on the game port.
    for (int port : {ApiPort, ContentPort, OssPort}) {
        const RawReply plain = RawGet(Host, port, "/api/smsRequest?phone=13700005556");
        EXPECT_EQ(plain.status, 400) << port;
        EXPECT_EQ(plain.body, "this port speaks TLS only; use https\n") << port;
    }
    auto insecure =
        grpc::CreateChannel(std::string(Host) + ":" + std::to_string(GrpcPort), grpc::InsecureChannelCredentials());
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + 5s);
    pb::Token t;
    t.set_token(token);
    pb::Code reply;
    const grpc::Status plain = pb::Account::NewStub(insecure)->auth(&context, t, &reply);
    EXPECT_EQ(plain.error_code(), grpc::StatusCode::UNAVAILABLE) << plain.error_message();
    EXPECT_EQ(LastSmsCode(std::filesystem::path(dir) / "sms.log", "13700005556"), "")
        << "no plaintext request reached the sign-in API";
}

TEST_F(TlsPorts, WhatNoPlayersClientWouldTrustIsRefusedByTheClient)
{
    TestPki stranger("another authority");
    const struct
    {
        const char* name;
        TestPki::Leaf served;
        const TestPki* trusted;
    } cases[] = {
        {"a wrong CA", {{Host}}, &stranger},
        {"an expired certificate", {{Host}, -48h, -24h}, &authority},
        {"the wrong host name", {{"127.0.0.250", "game.zishi.test"}}, &authority},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(authority.Issue(c.served)));
        const grpc::Status status = SignIn(c.trusted->AuthorityPem());
        EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE) << status.error_message();
        EXPECT_EQ(RawGet(Host, ApiPort, "/api/login?phone=1&code=2", {}, c.trusted->AuthorityPem()).status, 0)
            << "the HTTP client refuses the handshake";
        EXPECT_TRUE(server->Alive()) << "a refused handshake costs the server nothing but the connection";
    }
}

TEST_F(TlsPorts, AKeyThatIsNotTheCertificatesStopsTheStartAndSaysWhich)
{
    const TestPki::Pem good = authority.Issue({{Host}}), other = authority.Issue({{Host}});
    ASSERT_TRUE(TestPki::Write(dir + "/server.crt", good.cert) && TestPki::Write(dir + "/other.key", other.key));
    const std::string bin = std::getenv("ZISHI_SERVER_BIN") ? std::getenv("ZISHI_SERVER_BIN") : "";
    ASSERT_FALSE(bin.empty());
    const std::string command = bin + " --data " + dir + " --host " + Host + " --tls-cert " + dir +
                                "/server.crt --tls-key " + dir + "/other.key 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out))
        said += buffer;
    const int status = pclose(out);
    EXPECT_EQ(WEXITSTATUS(status), 2) << said;
    EXPECT_NE(said.find("other.key is not the key of the certificate in"), std::string::npos) << said;
    EXPECT_FALSE(WaitForPort(Host, GrpcPort, 1)) << "nothing listens in the clear instead";
}
} // namespace
