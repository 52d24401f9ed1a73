/*
 * Event data under id 602 describing one updated resource: its name, two locations, and its plain
 * and compressed lengths.
 */
#pragma once

#include "framework/GameEventArgs.h"

#include <QString>

namespace fw {

class ResourceUpdateSuccessEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 602;
    int Id() const override { return EventId; }

    QString Name;
    QString DownloadPath;
    QString DownloadUri;
    qint64 Length = 0;
    qint64 CompressedLength = 0;
};

} // namespace fw
