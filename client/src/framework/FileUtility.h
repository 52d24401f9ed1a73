#pragma once

#include <QByteArray>
#include <QString>

namespace fw {

// Creates the missing folders and replaces the file in one step, so a crash or a full disk never
// leaves a half-written file behind. On failure `error` says which step failed.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

} // namespace fw
