#pragma once

#include "framework/ResourceManifest.h"

#include <QJsonObject>
#include <QString>

namespace fw {

// What a built pack tells the version file.
struct ResourcePack
{
    bool ok = false;
    QString errorMessage;
    ResourceManifest versionList;
    QString versionListFileName;
    qint32 versionListLength = 0;
    qint32 versionListHashCode = 0;
    qint32 versionListCompressedLength = 0;
    qint32 versionListCompressedHashCode = 0;

    // The resource keys of the version file: InternalResourceVersion and the four VersionList* values.
    QJsonObject VersionInfoFields() const;
};

// Turns a folder of resources into what the update host serves (see ResourceManifest.h for the layout):
// every regular file below `sourceDir` (hidden files and folders skipped) becomes "<name>.<sha256>.z" in
// `outputDir`, and the version list becomes "version.<internalResourceVersion>.dat" beside them.
class ResourcePackBuilder
{
  public:
    static ResourcePack Build(const QString& sourceDir, const QString& outputDir, int internalResourceVersion,
                              int compressionLevel = 9);
};

} // namespace fw
