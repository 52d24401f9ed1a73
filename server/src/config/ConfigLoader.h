#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ServerConfig.h"

// Defaults, then the config file (--config FILE, `key = value` lines, # comments), then flags.
// Keys and flags share names: `day-length = 5m` in the file is `--day-length 5m` on the line.
class ConfigLoader
{
  public:
    struct Result
    {
        ServerConfig config;
        bool help = false;
        std::string error;                     // empty when everything parsed
        std::vector<std::string> explicitKeys; // keys that the file or the flags set
        bool IsSet(const std::string& key) const;
    };

    static Result Load(int argc, const char* const* argv, const std::string& exeDir);
    static std::string Usage();

    // "90s", "5m", "24h", "1500ms", "2d"; a bare number is seconds.
    static std::optional<std::chrono::milliseconds> ParseDuration(const std::string& text);
    // Applies one setting; false with a reason when the key is unknown or the value is bad.
    static bool Apply(ServerConfig& config, const std::string& key, const std::string& value, std::string* error);
};
