#pragma once

#include "framework/GameEventArgs.h"

#include <QString>

namespace fw {

// Progress of UpdateResources, one set per resource file. RetryCount counts the attempts made
// before this one, so a failure with RetryCount < TotalRetryCount is followed by another start.
class ResourceUpdateStartEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 600;
    int Id() const override { return EventId; }

    QString Name;
    QString DownloadPath;
    QString DownloadUri;
    qint64 CurrentLength = 0;
    qint64 CompressedLength = 0;
    int RetryCount = 0;
};

} // namespace fw
