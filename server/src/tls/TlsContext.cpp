#include "tls/TlsContext.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <fstream>

namespace {
std::string OpenSslErrors()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        text += (text.empty() ? "" : "; ") + std::string(line);
    }
    return text;
}

int SelectProtocol(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* offered,
                   unsigned int offeredLength, void* arg)
{
    const auto* wire = static_cast<const std::string*>(arg);
    unsigned char* chosen = nullptr;
    if (SSL_select_next_proto(&chosen, outLength, reinterpret_cast<const unsigned char*>(wire->data()),
                              static_cast<unsigned int>(wire->size()), offered,
                              offeredLength) != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}
} // namespace

std::shared_ptr<const TlsContext> TlsContext::Load(const std::string& certFile, const std::string& keyFile,
                                                   std::vector<std::string> protocols, std::string* error)
{
    auto fail = [error](std::string why) -> std::shared_ptr<const TlsContext> {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    // OpenSSL's own messages name neither file, so which one is unreadable is said here first.
    for (const std::string& file : {certFile, keyFile}) {
        if (!std::ifstream(file))
            return fail("cannot read " + file);
    }
    ERR_clear_error();
    std::shared_ptr<TlsContext> context(new TlsContext);
    context->m_ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX* ctx = context->m_ctx;
    if (!ctx)
        return fail("cannot make a TLS context: " + OpenSslErrors());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION);
    // Writes that wait for the handshake are retried from buffers that move as they grow.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1)
        return fail(certFile + " holds no certificate chain: " + OpenSslErrors());
    EVP_PKEY* key = nullptr;
    if (FILE* in = std::fopen(keyFile.c_str(), "r")) {
        key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
        std::fclose(in);
    }
    if (!key)
        return fail(keyFile + " holds no private key: " + OpenSslErrors());
    const bool matches = SSL_CTX_use_PrivateKey(ctx, key) == 1 && SSL_CTX_check_private_key(ctx) == 1;
    EVP_PKEY_free(key);
    if (!matches)
        return fail(keyFile + " is not the key of the certificate in " + certFile);

    if (const X509* leaf = SSL_CTX_get0_certificate(ctx)) {
        std::tm tm{};
        if (ASN1_TIME_to_tm(X509_get0_notAfter(leaf), &tm) == 1)
            context->m_notAfter = std::chrono::system_clock::from_time_t(timegm(&tm));
    }
    context->m_protocols = std::move(protocols);
    for (const std::string& p : context->m_protocols) {
        context->m_wire.push_back(static_cast<char>(p.size()));
        context->m_wire += p;
    }
    if (!context->m_wire.empty())
        SSL_CTX_set_alpn_select_cb(ctx, SelectProtocol, &context->m_wire);
    return context;
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(m_ctx);
}
