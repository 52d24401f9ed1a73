/*
 * Tells subscribers under event id 500 that a request was handed to the network.
 */
#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

class WebRequestStartEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 500;
    int Id() const override { return EventId; }

    int SerialId = 0;
    QString Uri;
    std::any UserData;
};

} // namespace fw
