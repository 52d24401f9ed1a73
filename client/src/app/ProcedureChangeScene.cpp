/*
 * Stops sounds, hides entities and unloads the current scenes, then starts loading the next scene
 * from its data table row. The success event sets the completion flag, and the update loop waits
 * for it before it picks the next procedure. The procedure passes itself as user data with the
 * load, so its handlers can tell their own events from those of other loads. A missing row or a
 * failed load leaves the flag false, and the procedure does not move on.
 */
#include "app/ProcedureChangeScene.h"

#include "core/AssetUtility.h"
#include "core/Constant.h"
#include "app/DRScene.h"
#include "core/GameEntry.h"
#include "app/ProcedureLoading.h"
#include "app/ProcedureMain.h"
#include "app/ProcedureMenu.h"
#include "app/ProcedureUnknownScene.h"
#include "app/SoundExtension.h"
#include "engine/Log.h"
#include "framework/BaseComponent.h"
#include "framework/DataTableComponent.h"
#include "framework/EntityComponent.h"
#include "framework/EventComponent.h"
#include "framework/LoadSceneDependencyAssetEventArgs.h"
#include "framework/LoadSceneFailureEventArgs.h"
#include "framework/LoadSceneSuccessEventArgs.h"
#include "framework/LoadSceneUpdateEventArgs.h"
#include <QQmlEngine>
#include <QQuickItem>

#include "framework/SceneComponent.h"
#include "framework/SoundComponent.h"
#include "framework/UserData.h"

void ProcedureChangeScene::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    // Cleared on each entry; otherwise a second scene change would leave on its first update, on
    // the strength of the old result.
    m_IsChangeSceneComplete = false;

    // Subscribed before LoadScene is called, so an event raised early in the load still finds its
    // handler. ProcedureBase::OnLeave takes these back.
    Subscribe(fw::LoadSceneSuccessEventArgs::EventId, &ProcedureChangeScene::OnLoadSceneSuccess);
    Subscribe(fw::LoadSceneFailureEventArgs::EventId, &ProcedureChangeScene::OnLoadSceneFailure);
    Subscribe(fw::LoadSceneUpdateEventArgs::EventId, &ProcedureChangeScene::OnLoadSceneUpdate);
    Subscribe(fw::LoadSceneDependencyAssetEventArgs::EventId, &ProcedureChangeScene::OnLoadSceneDependencyAsset);

    if (GameEntry::Sound) {
        GameEntry::Sound->StopAllLoadingSounds();
        GameEntry::Sound->StopAllLoadedSounds();
    }
    if (GameEntry::Entity) {
        GameEntry::Entity->HideAllLoadingEntities();
        GameEntry::Entity->HideAllLoadedEntities();
    }
    if (GameEntry::Scene)
        for (const QString& loadedSceneAssetName : GameEntry::Scene->GetLoadedSceneAssetNames())
            GameEntry::Scene->UnloadScene(loadedSceneAssetName);
    if (GameEntry::Base)
        GameEntry::Base->ResetNormalGameSpeed();

    // The id comes from the owner's data, so whoever switches to this procedure must store
    // "NextSceneId" first.
    m_SceneId = owner.GetData<int>(QStringLiteral("NextSceneId"));
    const fw::DataTable<DRScene>* dtScene =
        GameEntry::DataTable ? GameEntry::DataTable->GetDataTable<DRScene>() : nullptr;
    const DRScene* drScene = dtScene ? dtScene->GetDataRow(m_SceneId) : nullptr;
    if (!drScene) {
        Log::Warning(QStringLiteral("Can not load scene '%1' from data table.").arg(m_SceneId));
        return;
    }
    if (!GameEntry::Scene) {
        Log::Error(QStringLiteral("Scene component is missing; can not load scene '%1'.").arg(m_SceneId));
        return;
    }
    GameEntry::Scene->LoadScene(AssetUtility::GetSceneAsset(drScene->AssetName), Constant::AssetPriority::SceneAsset,
                                this);
    m_BackgroundMusicId = drScene->BackgroundMusicId;
}

void ProcedureChangeScene::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    // The success handler is not given the owner that ChangeState needs, so it only sets the flag
    // and the change happens here.
    if (!m_IsChangeSceneComplete)
        return;

    switch (m_SceneId) {
    case LoadingSceneId:
        ChangeState<ProcedureLoading>(owner);
        break;
    case MenuSceneId:
        ChangeState<ProcedureMenu>(owner);
        break;
    case MainSceneId:
        ChangeState<ProcedureMain>(owner);
        break;
    // Scene 3, RoleSceneId, has no case of its own and lands here together with ids outside the
    // constants.
    default:
        ChangeState<ProcedureUnknownScene>(owner);
        break;
    }
}

void ProcedureChangeScene::OnLoadSceneSuccess(const fw::GameEventArgs& e)
{
    // The cast holds because this handler is subscribed under that event type's id alone; a new
    // subscription must keep the pair matched.
    const auto& ne = static_cast<const fw::LoadSceneSuccessEventArgs&>(e);
    if (!fw::IsUserData(ne.UserData, this))
        return;
    Log::Info(QStringLiteral("Load scene '%1' OK.").arg(ne.SceneAssetName));
    // An id of 0 or less in the scene row means no music is started. The old sounds were already
    // stopped on entry.
    if (m_BackgroundMusicId > 0)
        SoundExtension::PlayMusic(m_BackgroundMusicId);
    m_IsChangeSceneComplete = true;
}

void ProcedureChangeScene::OnLoadSceneFailure(const fw::GameEventArgs& e)
{
    const auto& ne = static_cast<const fw::LoadSceneFailureEventArgs&>(e);
    if (!fw::IsUserData(ne.UserData, this))
        return;
    // Only logs the error: the completion flag stays false, so OnUpdate keeps returning early.
    Log::Error(QStringLiteral("Load scene '%1' failure, error message '%2'.").arg(ne.SceneAssetName, ne.ErrorMessage));
}

void ProcedureChangeScene::OnLoadSceneUpdate(const fw::GameEventArgs& e)
{
    const auto& ne = static_cast<const fw::LoadSceneUpdateEventArgs&>(e);
    if (!fw::IsUserData(ne.UserData, this))
        return;
    // Progress is taken as a fraction, so 0.5 is logged as "50.00%". Both texts go into one arg()
    // call, so a percent sign in the scene name is not taken for a place marker.
    Log::Info(QStringLiteral("Load scene '%1' update, progress '%2'.")
                  .arg(ne.SceneAssetName, QString::number(double(ne.Progress) * 100.0, 'f', 2) + QLatin1Char('%')));
}

void ProcedureChangeScene::OnLoadSceneDependencyAsset(const fw::GameEventArgs& e)
{
    const auto& ne = static_cast<const fw::LoadSceneDependencyAssetEventArgs&>(e);
    if (!fw::IsUserData(ne.UserData, this))
        return;
    // The two names are put in together, so a "%2" inside the scene name would not be replaced by
    // the dependency name.
    Log::Info(QStringLiteral("Load scene '%1' dependency asset '%2', count '%3/%4'.")
                  .arg(ne.SceneAssetName, ne.DependencyAssetName)
                  .arg(ne.LoadedCount)
                  .arg(ne.TotalCount));
}
