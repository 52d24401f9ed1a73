/*
 * Sets owner-only permissions on the data folder and the files in it, creating whatever is
 * missing; only Prepare reports failure.
 */
#include "config/DataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool DataFolder::Prepare(const std::string& dir, std::string* error)
{
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (!ec)
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    } else {
        struct stat info
        {
        };
        const bool ours = (fs::exists(fs::path(dir) / "zishi.db", ec) || fs::exists(fs::path(dir) / "auth.db", ec)) &&
                          ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                          !(info.st_mode & S_ISVTX);
        // 077 covers the group and other bits, so a folder that is already private is left
        // untouched.
        if (ours && (info.st_mode & 077))
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    if (ec && error)
        *error = ec.message();
    return !ec;
}

void DataFolder::OwnerOnlyFile(const std::string& path)
{
    // O_CREAT without O_TRUNC keeps existing contents, and the mode here applies only to a new
    // file, hence the fchmod after it. A new file is empty, which SQLite opens as a fresh
    // database.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

void DataFolder::OwnerOnlyDatabase(const std::string& path)
{
    OwnerOnlyFile(path);
    // SQLite makes these with the database's mode; only an older server's can be open to others.
    for (const char* suffix : {"-wal", "-shm"})
        ::chmod((path + suffix).c_str(), 0600);
}
