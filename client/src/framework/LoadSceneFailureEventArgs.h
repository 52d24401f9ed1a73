/*
 * Payload of event 401: names the scene that did not load, with an error text and UserData.
 */
#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

class LoadSceneFailureEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 401;
    int Id() const override { return EventId; }

    QString SceneAssetName;
    QString ErrorMessage;
    std::any UserData;
};

} // namespace fw
