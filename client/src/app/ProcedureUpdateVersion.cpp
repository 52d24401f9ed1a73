/*
 * Downloads the version list and then hands over to ProcedureVerifyResources. OnInit builds the
 * callbacks, OnEnter passes them to the resource component together with the lengths and hash
 * codes left on the owner, and OnUpdate waits for the flag that the success callback sets.
 */
#include "app/ProcedureUpdateVersion.h"

#include "core/GameEntry.h"
#include "app/ProcedureVerifyResources.h"
#include "engine/Log.h"

void ProcedureUpdateVersion::OnInit(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnInit(owner);
    // The callback only raises a flag, since the owner needed for ChangeState is available in
    // OnUpdate. The token keeps it off a destroyed procedure.
    m_UpdateVersionListCallbacks.success = [this, alive = AliveToken()](const QString& downloadUri) {
        if (alive.expired())
            return;
        m_UpdateVersionComplete = true;
        Log::Info(QStringLiteral("Update version list from '%1' success.").arg(downloadUri));
    };
    // Captures nothing, so it needs no token.
    m_UpdateVersionListCallbacks.failure = [](const QString& downloadUri, const QString& errorMessage) {
        Log::Warning(QStringLiteral("Update version list from '%1' failure, error message is '%2'.")
                         .arg(downloadUri, errorMessage));
    };
}

void ProcedureUpdateVersion::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    // Cleared before the request goes out; a flag left from an earlier visit would skip the
    // download.
    m_UpdateVersionComplete = false;

    // Reads a value and removes it, so each visit needs its own set on the owner.
    auto take = [&owner](const char* key) {
        const QString name = QLatin1String(key);
        const int value = owner.GetData<int>(name);
        owner.RemoveData(name);
        return value;
    };
    const int versionListLength = take("VersionListLength");
    const int versionListHashCode = take("VersionListHashCode");
    const int versionListCompressedLength = take("VersionListCompressedLength");
    const int versionListCompressedHashCode = take("VersionListCompressedHashCode");

    if (!GameEntry::Resource) {
        Log::Error(QStringLiteral("Resource component is missing; can not update the version list."));
        return;
    }
    GameEntry::Resource->UpdateVersionList(versionListLength, versionListHashCode, versionListCompressedLength,
                                           versionListCompressedHashCode, m_UpdateVersionListCallbacks.success,
                                           m_UpdateVersionListCallbacks.failure);
}

void ProcedureUpdateVersion::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    if (m_UpdateVersionComplete)
        ChangeState<ProcedureVerifyResources>(owner);
}
