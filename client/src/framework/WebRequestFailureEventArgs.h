#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

// Any request that did not end with a 2xx reply: network error, time-out, HTTP error status or abort.
class WebRequestFailureEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 502;
    int Id() const override { return EventId; }

    int SerialId = 0;
    QString Uri;
    QString ErrorMessage;
    int StatusCode = 0; // 0 when no reply arrived
    std::any UserData;
};

} // namespace fw
