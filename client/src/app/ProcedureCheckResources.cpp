/*
 * Starts a resource check and chooses the next procedure from the result. The callback stores the
 * counts and sets the completion flag; the update loop waits for that flag, then goes to the
 * update procedure or straight to preloading. The counts travel to the update procedure through
 * the owner's data.
 */
#include "app/ProcedureCheckResources.h"

#include "core/GameEntry.h"
#include "app/ProcedurePreload.h"
#include "app/ProcedureUpdateResources.h"
#include "engine/Log.h"
#include "framework/ResourceComponent.h"

void ProcedureCheckResources::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    // Reset so that the result of an earlier entry can not trigger a change before the new check
    // has answered.
    m_CheckResourcesComplete = false;
    m_NeedUpdateResources = false;
    m_UpdateResourceCount = 0;
    m_UpdateResourceTotalCompressedLength = 0;

    // Without the component the completion flag stays false, and the procedure does not move on.
    if (!GameEntry::Resource) {
        Log::Error(QStringLiteral("Resource component is missing; can not check resources."));
        return;
    }
    GameEntry::Resource->CheckResources(
        [this, alive = AliveToken()](int updateCount, qint64 updateTotalLength, qint64 updateTotalCompressedLength) {
            // The captured this may point to a destroyed object by now, so this test must stay
            // ahead of the member writes below.
            if (alive.expired())
                return;
            m_UpdateResourceCount = updateCount;
            m_UpdateResourceTotalCompressedLength = updateTotalCompressedLength;
            // A count of 3 leads to the update procedure, a count of 0 to preloading.
            m_NeedUpdateResources = updateCount > 0;
            m_CheckResourcesComplete = true;
            Log::Info(QStringLiteral("Check resources complete, '%1' resources need to update, compressed length is "
                                     "'%2', uncompressed length is '%3'.")
                          .arg(updateCount)
                          .arg(updateTotalCompressedLength)
                          .arg(updateTotalLength));
        });
}

void ProcedureCheckResources::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    if (!m_CheckResourcesComplete)
        return;
    if (m_NeedUpdateResources) {
        // Stored before ChangeState, so the values are in place when the next procedure is
        // entered.
        owner.SetData<int>(QStringLiteral("UpdateResourceCount"), m_UpdateResourceCount);
        owner.SetData<qint64>(QStringLiteral("UpdateResourceTotalCompressedLength"),
                              m_UpdateResourceTotalCompressedLength);
        ChangeState<ProcedureUpdateResources>(owner);
    } else {
        ChangeState<ProcedurePreload>(owner);
    }
}
