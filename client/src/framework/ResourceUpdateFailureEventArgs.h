#pragma once

#include "framework/GameEventArgs.h"

#include <QString>

namespace fw {

// RetryCount < TotalRetryCount: the download starts again. Otherwise the file is given up for this update.
class ResourceUpdateFailureEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 603;
    int Id() const override { return EventId; }

    QString Name;
    QString DownloadUri;
    int RetryCount = 0;
    int TotalRetryCount = 0;
    QString ErrorMessage;
};

} // namespace fw
