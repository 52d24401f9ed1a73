#pragma once

#include <QString>
#include <any>

#include "framework/GameEventArgs.h"

namespace fw {

// UserData is whatever the requester passed to ReadData (see framework/UserData.h).
class LoadDictionaryFailureEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 301;
    int Id() const override { return EventId; }

    QString AssetName;
    QString ErrorMessage;
    std::any UserData;
};

} // namespace fw
