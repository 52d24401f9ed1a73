/*
 * Delivers the body and status of a request that ended with a 2xx status, under event id 501.
 */
#pragma once

#include "framework/GameEventArgs.h"

#include <QByteArray>
#include <QString>
#include <any>

namespace fw {

class WebRequestSuccessEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 501;
    int Id() const override { return EventId; }

    int SerialId = 0;
    QString Uri;
    QByteArray Bytes;
    int StatusCode = 0;
    std::any UserData;
};

} // namespace fw
