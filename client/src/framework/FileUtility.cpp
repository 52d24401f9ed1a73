/*
 * Makes the target folder, then writes the bytes through a QSaveFile.
 */
#include "framework/FileUtility.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace fw {

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Can not create folder '%1'.").arg(folder);
        return false;
    }
    QSaveFile file(path);
    // The data goes to a temporary file that commit renames over the target; a failed open or
    // short write skips commit, so the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("Can not write '%1': %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace fw
