#include "http/ObjectStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "auth/Crypto.h"
#include "http/Jpeg.h"

namespace fs = std::filesystem;

ObjectStore::ObjectStore(const std::string& dataDir, const std::string& bucket, int64_t maxObjectBytes)
    : m_root((fs::path(dataDir) / "objects" / bucket).string()), m_maxObjectBytes(maxObjectBytes)
{
    // Made here and tightened if an older server made them open to everyone.
    std::error_code ec;
    // Errors are dropped here; Put creates the folder again if needed and returns Failed when that
    // does not work.
    fs::create_directories(fs::path(m_root) / "stock", ec);
    for (const fs::path& folder : {fs::path(dataDir) / "objects", fs::path(m_root), fs::path(m_root) / "stock"})
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
}

bool ObjectStore::IsValidKey(const std::string& key)
{
    // The pattern admits up to ten digits, which stoll can hold, so the range check runs only
    // after a match: stock/2147483648.jpg matches but is one above INT32_MAX. substr(6) drops
    // "stock/" and stoll stops at the dot.
    static const std::regex pattern("stock/[1-9][0-9]{0,9}\\.jpg");
    return std::regex_match(key, pattern) && std::stoll(key.substr(6)) <= INT32_MAX;
}

// Returns 0 for an invalid key, which no valid key can yield because ids start at 1.
int32_t ObjectStore::WordOf(const std::string& key)
{
    return IsValidKey(key) ? static_cast<int32_t>(std::stoll(key.substr(6))) : 0;
}

std::string ObjectStore::KeyOf(int32_t wordId)
{
    return "stock/" + std::to_string(wordId) + ".jpg";
}

std::string ObjectStore::ETagFor(const std::string& data)
{
    std::string hex = Crypto::Hex(Crypto::Md5(data));
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "\"" + hex + "\"";
}

std::string ObjectStore::PathFor(const std::string& key) const
{
    return (fs::path(m_root) / key).string();
}

ObjectStore::PutResult ObjectStore::Put(const std::string& key, const std::string& data, std::string* etag)
{
    if (!IsValidKey(key))
        return PutResult::BadKey;
    if (static_cast<int64_t>(data.size()) > m_maxObjectBytes)
        return PutResult::TooLarge;
    if (!Jpeg::IsWellFormed(data))
        return PutResult::NotJpeg;

    const fs::path target = PathFor(key);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec)
        return PutResult::Failed;

    // The temporary file shares the target's folder because rename cannot cross file systems. Its
    // suffix after .jpg means no valid key can name it.
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return PutResult::Failed;
    size_t written = 0;
    // write may accept only part of the data, so each round continues from the count reached so
    // far.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // fsync before rename so a crash leaves the old avatar or the whole new one.
    const bool ok = written == data.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first so the descriptor is released even when writing failed; rename runs only
    // if every earlier step succeeded.
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return PutResult::Failed;
    }
    if (etag)
        *etag = ETagFor(data);
    return PutResult::Stored;
}

std::optional<ObjectStore::Object> ObjectStore::Get(const std::string& key) const
{
    if (!IsValidKey(key))
        return std::nullopt;
    const fs::path path = PathFor(key);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    Object object;
    object.data = std::move(content).str();
    object.etag = ETagFor(object.data);
    object.lastModified = std::chrono::system_clock::from_time_t(info.st_mtime);
    return object;
}
