/*
 * Declares the scene change procedure, the scene ids it tells apart and the state that passes from
 * its load handlers to its update.
 */
#pragma once

#include "app/ProcedureBase.h"

namespace fw {
class GameEventArgs;
}

// Replaces the loaded scene by the one stored under "NextSceneId" and hands over to its procedure.
class ProcedureChangeScene : public ProcedureBase
{
  public:
    // These ids are matched against "NextSceneId", which is also the row id in the scene table, so
    // they must agree with that table.
    static constexpr int LoadingSceneId = 1;
    static constexpr int MenuSceneId = 2;
    static constexpr int RoleSceneId = 3;
    static constexpr int MainSceneId = 4;

    bool UseNativeDialog() const override { return false; }

    int SceneId() const { return m_SceneId; }
    bool IsChangeSceneComplete() const { return m_IsChangeSceneComplete; }

  protected:
    void OnEnter(fw::ProcedureOwner& owner) override;
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse) override;

  private:
    void OnLoadSceneSuccess(const fw::GameEventArgs& e);
    void OnLoadSceneFailure(const fw::GameEventArgs& e);
    void OnLoadSceneUpdate(const fw::GameEventArgs& e);
    void OnLoadSceneDependencyAsset(const fw::GameEventArgs& e);

    int m_SceneId = 0;
    bool m_IsChangeSceneComplete = false;
    // Taken from the scene row on entry and used when the load succeeds.
    int m_BackgroundMusicId = 0;
};
