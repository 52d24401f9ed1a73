#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

// Version 1 request signatures of the OSS REST protocol.
class OssSignature
{
  public:
    // ossHeaders: every x-oss-* header, names lower-cased (a std::map keeps them sorted as required).
    static std::string StringToSign(const std::string& verb, const std::string& contentMd5,
                                    const std::string& contentType, const std::string& date,
                                    const std::map<std::string, std::string>& ossHeaders,
                                    const std::string& canonicalizedResource);
    // base64(HMAC-SHA1(secret, stringToSign))
    static std::string Sign(const std::string& secret, const std::string& stringToSign);

    // RFC 1123 dates ("Sun, 06 Nov 1994 08:49:37 GMT"), as the Date header carries them.
    static std::optional<std::chrono::system_clock::time_point> ParseHttpDate(const std::string& text);
    static std::string FormatHttpDate(std::chrono::system_clock::time_point time);
};
