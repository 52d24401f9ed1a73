#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

class PlaySoundSuccessEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 800;
    int Id() const override { return EventId; }

    int SerialId = 0;
    QString SoundAssetName;
    QString SoundGroupName;
    float Duration = 0;  // seconds from PlaySound to playback starting
    bool Silent = false; // no audio device: nothing is heard
    std::any UserData;
};

} // namespace fw
