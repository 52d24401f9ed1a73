#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "support/TestPki.h"
#include "tls/TlsContext.h"
#include "tls/TlsSession.h"

// The server's TLS for one connection, against a real OpenSSL client that checks the chain and the
// name as a player's client does, with the bytes carried in pieces of every size.
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Folder
{
  public:
    Folder()
    {
        char pattern[] = "/tmp/zishi-tls-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        m_path = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string File(const std::string& name, const std::string& text) const
    {
        const std::string path = (m_path / name).string();
        EXPECT_TRUE(TestPki::Write(path, text));
        return path;
    }

  private:
    fs::path m_path;
};

// A client over memory BIOs that trusts `authorityPem` only and wants `host` and "h2".
class Client
{
  public:
    Client(const std::string& authorityPem, const std::string& host)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        BIO* pem = BIO_new_mem_buf(authorityPem.data(), static_cast<int>(authorityPem.size()));
        X509* ca = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr);
        X509_STORE_add_cert(SSL_CTX_get_cert_store(m_ctx), ca);
        X509_free(ca);
        BIO_free(pem);
        static const unsigned char alpn[] = {2, 'h', '2'};
        SSL_CTX_set_alpn_protos(m_ctx, alpn, sizeof alpn);
        m_ssl = SSL_new(m_ctx);
        m_in = BIO_new(BIO_s_mem());
        m_out = BIO_new(BIO_s_mem());
        BIO_set_mem_eof_return(m_in, -1);
        SSL_set_bio(m_ssl, m_in, m_out);
        SSL_set_connect_state(m_ssl);
        SSL_set_tlsext_host_name(m_ssl, host.c_str());
        X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
        if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1)
            X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    }
    ~Client()
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_ctx);
    }

    // Moves the handshake on and reads what arrived; false once the client gave up.
    bool Step(std::string& received)
    {
        if (!SSL_is_init_finished(m_ssl)) {
            const int r = SSL_do_handshake(m_ssl);
            const int e = SSL_get_error(m_ssl, r);
            if (r != 1 && e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
                return false;
        }
        char buffer[16 * 1024];
        int n;
        while ((n = SSL_read(m_ssl, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(n));
        const int e = SSL_get_error(m_ssl, n);
        return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_ZERO_RETURN;
    }
    void Write(const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            const int n = SSL_write(m_ssl, data.data() + sent, static_cast<int>(data.size() - sent));
            ASSERT_GT(n, 0);
            sent += static_cast<size_t>(n);
        }
    }
    std::string TakeOutgoing()
    {
        std::string out;
        char buffer[16 * 1024];
        int n;
        while ((n = BIO_read(m_out, buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    void Give(const std::string& data) { BIO_write(m_in, data.data(), static_cast<int>(data.size())); }
    void Shutdown() { SSL_shutdown(m_ssl); }
    bool Verified() const { return SSL_get_verify_result(m_ssl) == X509_V_OK && SSL_is_init_finished(m_ssl); }
    std::string Protocol() const
    {
        const unsigned char* name = nullptr;
        unsigned int length = 0;
        SSL_get0_alpn_selected(m_ssl, &name, &length);
        return name ? std::string(reinterpret_cast<const char*>(name), length) : std::string();
    }

  private:
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    BIO* m_in = nullptr;
    BIO* m_out = nullptr;
};

// Carries the bytes of both sides in pieces of `chunk` until neither has anything left to say.
void Pump(Client& client, TlsSession& server, size_t chunk, std::string& atServer, std::string& atClient)
{
    for (int round = 0; round < 100'000; ++round) {
        // A client that gives up still sends its alert.
        const bool alive = client.Step(atClient);
        std::string toServer = client.TakeOutgoing();
        std::string& toClient = server.Outgoing();
        if (toServer.empty() && toClient.empty())
            return;
        for (size_t at = 0; at < toServer.size(); at += chunk)
            server.FromPeer(toServer.data() + at, std::min(chunk, toServer.size() - at), atServer);
        for (size_t at = 0; at < toClient.size(); at += chunk)
            client.Give(toClient.substr(at, chunk));
        toClient.clear();
        if (!alive)
            return;
    }
    ADD_FAILURE() << "the two sides never went quiet";
}

std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

struct Pki
{
    Folder folder;
    TestPki authority;
    TestPki::Pem leaf = authority.Issue({{"game.zishi.test", "127.0.0.7"}});
    std::string certFile = folder.File("server.crt", leaf.cert);
    std::string keyFile = folder.File("server.key", leaf.key);

    std::shared_ptr<const TlsContext> Context(std::vector<std::string> protocols = {"h2"})
    {
        std::string error;
        auto context = TlsContext::Load(certFile, keyFile, std::move(protocols), &error);
        EXPECT_TRUE(context) << error;
        return context;
    }
};

TEST(TlsSession, HandshakeAndDataBothWaysInPiecesOfAnySize)
{
    Pki pki;
    const auto context = pki.Context();
    const std::string upload = RandomBytes(300 * 1024, 1), download = RandomBytes(300 * 1024, 2);
    for (size_t chunk : {size_t{1}, size_t{5}, size_t{1400}, size_t{1} << 20}) {
        for (const std::string host : {"game.zishi.test", "127.0.0.7"}) {
            SCOPED_TRACE("pieces of " + std::to_string(chunk) + " to " + host);
            const auto deadline = TlsSession::Clock::now() + 5s;
            TlsSession server(context, deadline);
            Client client(pki.authority.AuthorityPem(), host);
            // gRPC writes its settings as soon as it has the connection.
            ASSERT_EQ(server.ToPeer("settings", 8), TlsSession::State::Handshaking);
            EXPECT_TRUE(server.Outgoing().empty()) << "nothing goes out in the clear";
            EXPECT_TRUE(server.HandshakeExpired(deadline));

            std::string atServer, atClient;
            Pump(client, server, chunk, atServer, atClient);
            ASSERT_TRUE(client.Verified());
            ASSERT_TRUE(server.Established()) << server.Error();
            EXPECT_FALSE(server.HandshakeExpired(deadline + 1s));
            EXPECT_EQ(server.Protocol(), "h2");
            EXPECT_EQ(client.Protocol(), "h2");
            EXPECT_EQ(atClient, "settings");
            EXPECT_EQ(server.Held(), 0u);

            client.Write(upload);
            ASSERT_EQ(server.ToPeer(download.data(), download.size()), TlsSession::State::Open);
            atClient.clear();
            Pump(client, server, chunk, atServer, atClient);
            EXPECT_TRUE(atServer == upload);
            EXPECT_TRUE(atClient == download);

            client.Shutdown();
            Pump(client, server, chunk, atServer, atClient);
            EXPECT_EQ(server.Current(), TlsSession::State::Closed);
        }
    }
}

TEST(TlsSession, PlaintextOnATlsPortGetsAnAnswerItsClientReadsThenTheConnectionEnds)
{
    Pki pki;
    const auto context = pki.Context();
    const std::string preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
    const std::string goAway =
        std::string("\0\0\x21\x07\0\0\0\0\0", 9) + std::string("\0\0\0\0\0\0\0\x0c", 8) + "this port speaks TLS only";
    const std::string badRequest = "HTTP/1.1 400 Bad Request\r\n";
    const struct
    {
        const char* name;
        std::string sent;
        std::string answer; // the start of what the client gets before the close
    } cases[] = {
        {"gRPC's preface", preface + std::string("\0\0\0\x04\0\0\0\0\0", 9), goAway},
        {"a sign-in request", "GET /api/login?phone=1&code=2 HTTP/1.1\r\nHost: x\r\n\r\n", badRequest},
        {"an upload", "PUT /brindlecove/stock/7.jpg HTTP/1.1\r\n", badRequest},
        {"a version file", "HEAD / HTTP/1.1\r\n\r\n", badRequest},
        {"something else", std::string("\0\1\2\3\4\5", 6), ""},
        {"another protocol", "SSH-2.0-OpenSSH_9.2\r\n", ""},
    };
    for (const auto& c : cases) {
        for (size_t chunk : {size_t{1}, c.sent.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(chunk));
            TlsSession server(context, TlsSession::Clock::now() + 5s);
            server.ToPeer("settings", 8);
            std::string plain;
            for (size_t at = 0; at < c.sent.size(); at += chunk)
                server.FromPeer(c.sent.data() + at, std::min(chunk, c.sent.size() - at), plain);
            EXPECT_EQ(server.Current(), TlsSession::State::Failed);
            EXPECT_EQ(server.Error(), "plaintext on a TLS port");
            EXPECT_TRUE(plain.empty());
            EXPECT_EQ(server.Outgoing().substr(0, c.answer.size()), c.answer);
            if (c.answer.empty()) {
                EXPECT_TRUE(server.Outgoing().empty());
            }
            EXPECT_EQ(server.Outgoing().find("settings"), std::string::npos) << "nothing of the application leaks";
        }
    }

    // Too little to tell is waited for, and a client that stops there is the deadline's.
    const auto deadline = TlsSession::Clock::now() + 5s;
    TlsSession stalled(context, deadline);
    std::string plain;
    EXPECT_EQ(stalled.FromPeer("GE", 2, plain), TlsSession::State::Handshaking);
    EXPECT_FALSE(stalled.HandshakeExpired(deadline - 1s));
    EXPECT_TRUE(stalled.HandshakeExpired(deadline));
}

TEST(TlsSession, ARefusedHandshakeFailsAndSaysWhy)
{
    Pki pki;
    const auto context = pki.Context();

    // A client that trusts another authority refuses the chain and tells the server.
    TestPki stranger("another authority");
    TlsSession refused(context, TlsSession::Clock::now() + 5s);
    Client distrustful(stranger.AuthorityPem(), "game.zishi.test");
    std::string atServer, atClient;
    Pump(distrustful, refused, 1400, atServer, atClient);
    EXPECT_FALSE(distrustful.Verified());
    EXPECT_EQ(refused.Current(), TlsSession::State::Failed);
    EXPECT_NE(refused.Error().find("TLS handshake failed"), std::string::npos) << refused.Error();

    // A handshake record that is not one: an alert goes back before the close.
    TlsSession garbled(context, TlsSession::Clock::now() + 5s);
    const std::string record = std::string("\x16\x03\x01\x00\x20", 5) + std::string(32, '\x7f');
    std::string plain;
    EXPECT_EQ(garbled.FromPeer(record.data(), record.size(), plain), TlsSession::State::Failed);
    EXPECT_FALSE(garbled.Outgoing().empty()) << "the alert";
    EXPECT_EQ(garbled.Outgoing()[0], '\x15');
    EXPECT_FALSE(garbled.Error().empty());
}

TEST(TlsContext, AMissingOrMismatchedCertificateOrKeyIsNamed)
{
    Pki pki;
    const TestPki::Pem other = pki.authority.Issue({{"other.zishi.test"}});
    const std::string otherKey = pki.folder.File("other.key", other.key);
    const std::string notPem = pki.folder.File("garbage.crt", "not a certificate\n");
    const std::string missing = "/nonexistent/server.crt";
    const struct
    {
        const char* name;
        std::string cert, key;
        std::string named; // the file the error names
    } cases[] = {
        {"no certificate file", missing, pki.keyFile, missing},
        {"no key file", pki.certFile, missing, missing},
        {"a file that is no certificate", notPem, pki.keyFile, notPem},
        {"a certificate as the key", pki.certFile, pki.certFile, pki.certFile},
        {"another certificate's key", pki.certFile, otherKey, otherKey},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(TlsContext::Load(c.cert, c.key, {"h2"}, &error)) << c.name;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.name << ": " << error;
    }

    std::string error;
    const auto good = TlsContext::Load(pki.certFile, pki.keyFile, {"http/1.1"}, &error);
    ASSERT_TRUE(good) << error;
    EXPECT_NEAR(std::chrono::duration<double>(good->NotAfter() - std::chrono::system_clock::now()).count(), 86'400.0,
                120.0);
}

} // namespace
