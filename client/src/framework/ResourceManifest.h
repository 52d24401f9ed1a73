#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace fw {

// One file of the updatable resources. `name` is relative to the resource root
// ("GameMain/Configs/DefaultConfig.txt"); hashes are lower-case hex SHA-256.
struct ResourceManifestEntry
{
    QString name;
    qint64 length = 0;
    QString hashCode;
    qint64 compressedLength = 0;
    QString compressedHashCode;
};

// The version list of the updatable resources.
//
// On the update host, everything lives under the version file's UpdatePrefixUri:
//   version.<InternalResourceVersion>.dat  this list as JSON, compressed with qCompress
//   <name>.<hashCode>.z                    each resource compressed with qCompress
// qCompress output is a 4-byte big-endian uncompressed length followed by a zlib stream.
// Resource files are named by content hash so several versions can share one folder.
//
// The JSON (UTF-8):
//   { "Format": 1, "InternalResourceVersion": 7,
//     "Resources": [ { "Name": "...", "Length": 120, "HashCode": "<sha256>",
//                      "CompressedLength": 98, "CompressedHashCode": "<sha256>" }, ... ] }
//
// The version file describes the list itself with VersionListLength / VersionListHashCode (the JSON bytes)
// and VersionListCompressedLength / VersionListCompressedHashCode (the .dat bytes as served). Those hash
// codes are int32 because the version file holds int32: they are the CRC-32 (IEEE, as zlib's crc32)
// of the bytes, reinterpreted as a signed 32-bit integer.
class ResourceManifest
{
  public:
    static constexpr int FormatVersion = 1;

    int InternalResourceVersion() const { return m_InternalResourceVersion; }
    void SetInternalResourceVersion(int version) { m_InternalResourceVersion = version; }

    const QList<ResourceManifestEntry>& Entries() const { return m_Entries; }
    // Replaces an entry of the same name.
    void Add(const ResourceManifestEntry& entry);
    const ResourceManifestEntry* Find(const QString& name) const;

    QByteArray ToJson() const;
    // Names come from the network: anything that could leave the resource root is refused.
    static std::optional<ResourceManifest> FromJson(const QByteArray& json, QString* errorMessage = nullptr);

    static QString VersionListFileName(int internalResourceVersion);
    static QString CompressedFileName(const ResourceManifestEntry& entry);

    // True for a relative path of plain segments ("a/b.txt"): no "..", ".", empty segments,
    // backslashes, drive letters or leading slash.
    static bool IsSafeRelativeName(const QString& name);

    static qint32 HashCode(const QByteArray& bytes);
    static QString Sha256(const QByteArray& bytes);

  private:
    int m_InternalResourceVersion = 0;
    QList<ResourceManifestEntry> m_Entries;
};

} // namespace fw
