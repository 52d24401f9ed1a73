/*
 * Payload of event 801: ties a failed sound to its SerialId, asset and group, with an error text.
 */
#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

class PlaySoundFailureEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 801;
    int Id() const override { return EventId; }

    int SerialId = 0;
    QString SoundAssetName;
    QString SoundGroupName;
    QString ErrorMessage;
    std::any UserData;
};

} // namespace fw
