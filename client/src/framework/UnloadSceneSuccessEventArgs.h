/*
 * Carries a scene asset name and the requester's user data to event subscribers under id 404.
 */
#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

class UnloadSceneSuccessEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 404;
    int Id() const override { return EventId; }

    QString SceneAssetName;
    std::any UserData;
};

} // namespace fw
