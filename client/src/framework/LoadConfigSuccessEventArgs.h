#pragma once

#include <QString>
#include <any>

#include "framework/GameEventArgs.h"

namespace fw {

// UserData is whatever the requester passed to ReadData (see framework/UserData.h).
class LoadConfigSuccessEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 100;
    int Id() const override { return EventId; }

    QString AssetName;
    float Duration = 0.0f;
    std::any UserData;
};

} // namespace fw
