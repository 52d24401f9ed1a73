#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// Avatar objects of one bucket, as files under <dataDir>/objects/<bucket>/ (folders owner-only).
// Only keys stock/<id>.jpg exist, the id a word id as the protocol writes it (no sign, no leading
// zero), so a key can never name a path outside that folder and one word has one key.
class ObjectStore
{
  public:
    struct Object
    {
        std::string data;
        std::string etag; // quoted MD5 hex of the content
        std::chrono::system_clock::time_point lastModified;
    };

    enum class PutResult { Stored, BadKey, NotJpeg, TooLarge, Failed };

    ObjectStore(const std::string& dataDir, const std::string& bucket, int64_t maxObjectBytes);

    static bool IsValidKey(const std::string& key);
    // The word id of a valid key, and the key of a word.
    static int32_t WordOf(const std::string& key);
    static std::string KeyOf(int32_t wordId);
    static std::string ETagFor(const std::string& data);

    // Replaces the object atomically: readers see the old content or the new one, never a mix.
    PutResult Put(const std::string& key, const std::string& data, std::string* etag);
    std::optional<Object> Get(const std::string& key) const;

    int64_t MaxObjectBytes() const { return m_maxObjectBytes; }

  private:
    std::string PathFor(const std::string& key) const;

    std::string m_root;
    int64_t m_maxObjectBytes;
};
