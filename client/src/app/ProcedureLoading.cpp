/*
 * Stores the configured menu scene id as "NextSceneId" in the owner's data and changes to the
 * scene change procedure at the first update. Without a config component the id is 0.
 */
#include "app/ProcedureLoading.h"

#include "core/GameEntry.h"
#include "app/ProcedureChangeScene.h"
#include "framework/ConfigComponent.h"

void ProcedureLoading::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    owner.SetData<int>(QStringLiteral("NextSceneId"),
                       GameEntry::Config ? GameEntry::Config->GetInt(QStringLiteral("Scene.Menu")) : 0);
    ChangeState<ProcedureChangeScene>(owner);
}
