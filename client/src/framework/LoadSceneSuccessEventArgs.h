#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

class LoadSceneSuccessEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 400;
    int Id() const override { return EventId; }

    QString SceneAssetName;
    float Duration = 0; // seconds from LoadScene to the scene being in place
    std::any UserData;
};

} // namespace fw
