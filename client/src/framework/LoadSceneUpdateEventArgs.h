/*
 * Payload of event 402: gives a scene's loading progress as a fraction, so 0.5 means half.
 */
#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

class LoadSceneUpdateEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 402;
    int Id() const override { return EventId; }

    QString SceneAssetName;
    float Progress = 0; // 0..1
    std::any UserData;
};

} // namespace fw
