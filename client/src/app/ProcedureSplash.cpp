/*
 * Chooses the next procedure at its first update and keeps no state. Editor resource mode goes
 * straight to preload, package mode initialises the packaged resources first, and any other mode
 * begins with the version check.
 */
#include "app/ProcedureSplash.h"

#include "core/GameEntry.h"
#include "app/ProcedureCheckVersion.h"
#include "app/ProcedureInitResources.h"
#include "app/ProcedurePreload.h"
#include "engine/Log.h"
#include "framework/BaseComponent.h"
#include "framework/ResourceComponent.h"

void ProcedureSplash::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);

    // Tested first, so editor resource mode wins whatever mode the resource component reports.
    if (GameEntry::Base && GameEntry::Base->EditorResourceMode()) {
        Log::Info(QStringLiteral("Editor resource mode detected."));
        ChangeState<ProcedurePreload>(owner);
    } else if (!GameEntry::Resource || GameEntry::Resource->Mode() == fw::ResourceMode::Package) {
        // A missing resource component is treated as package mode too.
        Log::Info(QStringLiteral("Package resource mode detected."));
        ChangeState<ProcedureInitResources>(owner);
    } else {
        Log::Info(QStringLiteral("Updatable resource mode detected."));
        ChangeState<ProcedureCheckVersion>(owner);
    }
}
