#pragma once

#include <optional>
#include <string>

#include "ServerConfig.h"

// The object store's single access key pair. Taken from the settings, else from the environment
// (ZISHI_OSS_ACCESS_KEY_ID / ZISHI_OSS_ACCESS_KEY_SECRET), else from <dataDir>/oss-credentials, which is
// generated owner-only on first start. That file is a shell fragment of the same two variables, so a
// launcher can source it and hand the pair to the demo client.
class OssCredentials
{
  public:
    std::string accessKeyId;
    std::string accessKeySecret;

    static std::optional<OssCredentials> Resolve(const ServerConfig& config, std::string* error);
    static std::string FilePath(const ServerConfig& config);
};
