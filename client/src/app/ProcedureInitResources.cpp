/*
 * Starts the resource component's initialisation on entry, then looks at a flag each frame and
 * goes on to preload once the callback has set it. Without a resource component the flag stays
 * false and the procedure waits here.
 */
#include "app/ProcedureInitResources.h"

#include "core/GameEntry.h"
#include "app/ProcedurePreload.h"
#include "engine/Log.h"
#include "framework/ResourceComponent.h"

void ProcedureInitResources::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    // Cleared before the request, so a callback that came during the call would not be undone.
    m_InitResourcesComplete = false;
    if (!GameEntry::Resource) {
        Log::Error(QStringLiteral("Resource component is missing; can not init resources."));
        return;
    }
    GameEntry::Resource->InitResources([this, alive = AliveToken()] {
        if (alive.expired())
            return;
        m_InitResourcesComplete = true;
        Log::Info(QStringLiteral("Init resources complete."));
    });
}

void ProcedureInitResources::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    if (m_InitResourcesComplete)
        ChangeState<ProcedurePreload>(owner);
}
