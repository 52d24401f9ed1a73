/*
 * Finds or creates the key pair by trying its sources in a fixed order and stopping at the first
 * one that is present. A source holding only half a pair ends the search with an error instead of
 * passing on to the next. Settings, environment and file all go through Pair, which demands two
 * non-empty halves. Only when none of them is present is a pair generated and written to the file,
 * where later starts find it.
 */
#include "http/OssCredentials.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "auth/Crypto.h"

namespace {
// The lengths the client's object-store settings expect of a key pair.
constexpr size_t IdLength = 24;
constexpr size_t SecretLength = 30;
const char* const IdVariable = "ZISHI_OSS_ACCESS_KEY_ID";
const char* const SecretVariable = "ZISHI_OSS_ACCESS_KEY_SECRET";

void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Checks for emptiness only; the two length constants apply just to generated pairs.
std::optional<OssCredentials> Pair(std::string id, std::string secret)
{
    if (id.empty() || secret.empty())
        return std::nullopt;
    return OssCredentials{std::move(id), std::move(secret)};
}

// Splits each line at its first '=', so a value may itself contain one. Lines without '=' and
// unknown names are skipped, a repeated name takes its last value, and values are kept verbatim,
// including quotes or trailing spaces. A file that cannot be opened gives no lines and so no pair.
std::optional<OssCredentials> ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::string id, secret, line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        if (name == IdVariable)
            id = line.substr(eq + 1);
        else if (name == SecretVariable)
            secret = line.substr(eq + 1);
    }
    return Pair(id, secret);
}
} // namespace

std::string OssCredentials::FilePath(const ServerConfig& config)
{
    return (std::filesystem::path(config.dataDir) / "oss-credentials").string();
}

std::optional<OssCredentials> OssCredentials::Resolve(const ServerConfig& config, std::string* error)
{
    if (!config.ossAccessKeyId.empty() || !config.ossAccessKeySecret.empty()) {
        if (auto pair = Pair(config.ossAccessKeyId, config.ossAccessKeySecret))
            return pair;
        SetError(error, "object store: set both the access key id and the access key secret, or neither");
        return std::nullopt;
    }

    const char* envId = std::getenv(IdVariable);
    const char* envSecret = std::getenv(SecretVariable);
    // A variable set to an empty string is non-null and counts as present, so it leads to the
    // error below rather than to the file.
    if (envId || envSecret) {
        if (auto pair = Pair(envId ? envId : "", envSecret ? envSecret : ""))
            return pair;
        SetError(error,
                 std::string("object store: set both ") + IdVariable + " and " + SecretVariable + ", or neither");
        return std::nullopt;
    }

    const std::string path = FilePath(config);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        if (auto pair = ReadFile(path))
            return pair;
        SetError(error, "object store: " + path + " does not hold an access key pair");
        return std::nullopt;
    }

    const auto id = Crypto::RandomAlphanumeric(IdLength);
    const auto secret = Crypto::RandomAlphanumeric(SecretLength);
    if (!id || !secret) {
        SetError(error, "object store: the random generator failed");
        return std::nullopt;
    }
    std::filesystem::create_directories(config.dataDir, ec);
    // O_EXCL: two servers starting on one data folder must not overwrite each other's pair.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // EEXIST means the file appeared after the check above. Its pair is returned and the one
        // generated here is dropped, so both servers use the same keys.
        if (errno == EEXIST) {
            if (auto pair = ReadFile(path))
                return pair;
        }
        SetError(error, "object store: cannot create " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    const std::string text = std::string(IdVariable) + "=" + *id + "\n" + SecretVariable + "=" + *secret + "\n";
    // A short write counts as a failure. The file is then removed, because a later start would
    // find it and not generate a new pair.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        SetError(error, "object store: cannot write " + path);
        return std::nullopt;
    }
    std::printf("object store: generated an access key pair in %s\n", path.c_str());
    return OssCredentials{*id, *secret};
}
