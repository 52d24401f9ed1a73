#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The version file published beside each build. Keys of the JSON are the field names.
class VersionInfo
{
  public:
    bool ForceUpdateGame = false;
    QString LatestGameVersion;
    int InternalGameVersion = 0;
    int InternalResourceVersion = 0;
    QString UpdatePrefixUri;
    int VersionListLength = 0;
    int VersionListHashCode = 0;
    int VersionListCompressedLength = 0;
    int VersionListCompressedHashCode = 0;

    // A key that is absent keeps its default; text that is not a JSON object gives null.
    static std::unique_ptr<VersionInfo> FromJson(const QByteArray& json);
};
