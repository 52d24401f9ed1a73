#pragma once

#include <string>

// The data folder holds every player's phone number, the sign-in tokens and the object store's key,
// so what the server keeps there is for its own user only.
class DataFolder
{
  public:
    // Creates the folder owner-only when it is missing. One that exists is tightened only when it is
    // plainly this server's: it holds zishi.db or auth.db, belongs to this user and is not a shared
    // folder (sticky, like /tmp). Pointing --data at a folder of other uses changes nothing about it.
    static bool Prepare(const std::string& dir, std::string* error = nullptr);

    // Creates the file owner-only if it is missing, and makes it owner-only if an older server left
    // it readable by others. The same for the write-ahead log and shared memory of a database.
    static void OwnerOnlyFile(const std::string& path);
    static void OwnerOnlyDatabase(const std::string& path);
};
