#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

// The server's certificate chain and key for one kind of port, with the application protocols it
// agrees to (ALPN): "h2" for gRPC, which insists on it, and "http/1.1" for the HTTP services, which
// must not be offered HTTP/2 they do not speak. TLS 1.2 at least, no renegotiation.
class TlsContext
{
  public:
    // Null with a reason naming the file when the chain or the key is missing or unreadable, or the
    // key is not the certificate's.
    static std::shared_ptr<const TlsContext> Load(const std::string& certFile, const std::string& keyFile,
                                                  std::vector<std::string> protocols, std::string* error);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* Get() const { return m_ctx; }
    // The end of the leaf certificate's validity, so a start can warn about an expired one.
    std::chrono::system_clock::time_point NotAfter() const { return m_notAfter; }
    const std::vector<std::string>& Protocols() const { return m_protocols; }

  private:
    TlsContext() = default;

    SSL_CTX* m_ctx = nullptr;
    std::chrono::system_clock::time_point m_notAfter;
    std::vector<std::string> m_protocols;
    std::string m_wire; // the protocols as ALPN writes them, for the selection callback
};
