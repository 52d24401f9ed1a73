/*
 * Packs a source folder into the files an update host serves, plus the numbers that describe the
 * version list. Build collects and sorts the file names, writes one compressed file per resource
 * while filling the manifest, then writes the compressed list. VersionInfoFields exposes the
 * list's lengths and hash codes as JSON, so it is meaningful after a Build that set ok. An early
 * return leaves the reason in errorMessage, and files already written stay in the output folder.
 */
#include "framework/ResourcePackBuilder.h"

#include "framework/FileUtility.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace fw {

QJsonObject ResourcePack::VersionInfoFields() const
{
    return QJsonObject{
        {QStringLiteral("InternalResourceVersion"), versionList.InternalResourceVersion()},
        {QStringLiteral("VersionListLength"), versionListLength},
        {QStringLiteral("VersionListHashCode"), versionListHashCode},
        {QStringLiteral("VersionListCompressedLength"), versionListCompressedLength},
        {QStringLiteral("VersionListCompressedHashCode"), versionListCompressedHashCode},
    };
}

ResourcePack ResourcePackBuilder::Build(const QString& sourceDir, const QString& outputDir, int internalResourceVersion,
                                        int compressionLevel)
{
    ResourcePack pack;
    const QDir source(sourceDir);
    if (!source.exists()) {
        pack.errorMessage = QStringLiteral("Resource folder '%1' does not exist.").arg(sourceDir);
        return pack;
    }

    QStringList names;
    QDirIterator it(sourceDir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = source.relativeFilePath(path);
        // Names FromJson would refuse are skipped without an error. The two dot tests leave out
        // dot files and anything below a dot folder, such as ".git/config" or "a/.cache/b".
        if (ResourceManifest::IsSafeRelativeName(name) && !name.startsWith(QLatin1Char('.')) &&
            !name.contains(QStringLiteral("/.")))
            names.append(name);
    }
    // Directory iteration has no guaranteed order; sorting gives the same files the same list, and
    // so the same list hash codes.
    std::sort(names.begin(), names.end());

    pack.versionList.SetInternalResourceVersion(internalResourceVersion);
    for (const QString& name : names) {
        QFile file(source.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            pack.errorMessage = QStringLiteral("Can not read '%1': %2").arg(file.fileName(), file.errorString());
            return pack;
        }
        const QByteArray bytes = file.readAll();
        const QByteArray compressed = qCompress(bytes, compressionLevel);

        ResourceManifestEntry entry;
        entry.name = name;
        entry.length = bytes.size();
        entry.hashCode = ResourceManifest::Sha256(bytes);
        entry.compressedLength = compressed.size();
        entry.compressedHashCode = ResourceManifest::Sha256(compressed);
        // The file name contains the hash of the uncompressed bytes, so entry.hashCode must be set
        // before this call.
        if (!WriteFileAtomically(QDir(outputDir).filePath(ResourceManifest::CompressedFileName(entry)), compressed,
                                 &pack.errorMessage))
            return pack;
        pack.versionList.Add(entry);
    }

    const QByteArray json = pack.versionList.ToJson();
    const QByteArray compressed = qCompress(json, compressionLevel);
    pack.versionListFileName = ResourceManifest::VersionListFileName(internalResourceVersion);
    // Written after the resources, so the list isn't put in place until each file it names has
    // been stored.
    if (!WriteFileAtomically(QDir(outputDir).filePath(pack.versionListFileName), compressed, &pack.errorMessage))
        return pack;
    // Both forms are measured: the JSON as ToJson returned it, and the compressed bytes exactly as
    // written.
    pack.versionListLength = qint32(json.size());
    pack.versionListHashCode = ResourceManifest::HashCode(json);
    pack.versionListCompressedLength = qint32(compressed.size());
    pack.versionListCompressedHashCode = ResourceManifest::HashCode(compressed);
    pack.ok = true;
    return pack;
}

} // namespace fw
