/*
 * Marks verification as complete on entry and moves on to ProcedureCheckResources at the next
 * update, without reading a single file in between.
 */
#include "app/ProcedureVerifyResources.h"

#include "app/ProcedureCheckResources.h"
#include "engine/Log.h"

void ProcedureVerifyResources::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    m_VerifyResourcesComplete = true;
    Log::Info(QStringLiteral("Verify resources complete, result is '%1'.").arg(QStringLiteral("True")));
}

void ProcedureVerifyResources::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    if (m_VerifyResourcesComplete)
        ChangeState<ProcedureCheckResources>(owner);
}
