/*
 * Payload of event 403: names one dependency asset of a scene, with LoadedCount out of TotalCount
 * as the progress.
 */
#pragma once

#include "framework/GameEventArgs.h"

#include <QString>
#include <any>

namespace fw {

class LoadSceneDependencyAssetEventArgs : public GameEventArgs
{
  public:
    static constexpr int EventId = 403;
    int Id() const override { return EventId; }

    QString SceneAssetName;
    QString DependencyAssetName;
    int LoadedCount = 0;
    int TotalCount = 0;
    std::any UserData;
};

} // namespace fw
