#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ServerConfig.h"
#include "gate/ConnectionGate.h"

class AuthStore;
class UploadGrants;

// The three HTTP services of zishi-server, each on its own port of config.host:
//   apiPort      sign-in API (/api/smsRequest, /api/login), plain-text replies
//   contentPort  announcements, version files and /Resources/ from config.contentDir, read-only
//   ossPort      object store for word avatars (OSS REST subset, path or virtual-host style)
class HttpServices
{
  public:
    // An avatar is stored only for a word that wordExists knows (none without it), and only under a
    // grant of `grants` (which the game hands out and must outlive the services) unless the config
    // keeps the shared key pair's writes.
    using WordExists = std::function<bool(int32_t wordId)>;
    // `transport`: what each connection's bytes pass through, TLS say (plain when none is given).
    HttpServices(const ServerConfig& config, AuthStore& auth, WordExists wordExists = {},
                 UploadGrants* grants = nullptr, ConnectionGate::TransportFactory transport = {});
    ~HttpServices();
    HttpServices(const HttpServices&) = delete;
    HttpServices& operator=(const HttpServices&) = delete;

    // Binds all three ports and starts serving. On failure nothing keeps running, the reason is in
    // *error (when given) and in LastError().
    bool Start(std::string* error = nullptr);
    void Stop();

    const std::string& LastError() const { return m_lastError; }
    // The object store's access key id; its secret is never exposed.
    std::string OssAccessKeyId() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_lastError;
};
