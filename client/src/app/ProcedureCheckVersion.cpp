/*
 * Fetches the version file over the web, compares it with this build and decides how start-up goes
 * on. The success handler parses the file, then either shows the forced update dialog or sets the
 * update address and checks the version list. Only that last path sets the completion flag, which
 * the update loop waits for before it moves to the list update or to resource verification. A
 * failed request, a file that does not parse and the dialog leave the flag false, so the procedure
 * does not move on.
 */
#include "app/ProcedureCheckVersion.h"

#include "app/BuildInfo.h"
#include "app/BuiltinDataComponent.h"
#include "core/GameEntry.h"
#include "app/ProcedurePreload.h"
#include "app/ProcedureUpdateVersion.h"
#include "app/ProcedureVerifyResources.h"
#include "engine/Log.h"
#include "framework/BaseComponent.h"
#include "framework/EventComponent.h"
#include "framework/LocalizationComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/UserData.h"
#include "framework/WebRequestComponent.h"
#include "framework/WebRequestFailureEventArgs.h"
#include "framework/WebRequestSuccessEventArgs.h"
#include "platform/StoreSdk.h"
#include "ui/UIExtension.h"

#include <QUrl>

void ProcedureCheckVersion::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    m_CheckVersionComplete = false;
    m_NeedUpdateVersion = false;
    m_VersionInfo.reset();
    // 0 stands for no open request, and OnLeave relies on that.
    m_SerialId = 0;

    if (!GameEntry::Event || !GameEntry::WebRequest) {
        Log::Error(QStringLiteral("Web request component is missing; can not check the version."));
        return;
    }
    // Subscribed before the request is added, so its answer can not arrive without a handler.
    Subscribe(fw::WebRequestSuccessEventArgs::EventId, &ProcedureCheckVersion::OnWebRequestSuccess);
    Subscribe(fw::WebRequestFailureEventArgs::EventId, &ProcedureCheckVersion::OnWebRequestFailure);

    const std::optional<QString> url = CheckVersionUrl();
    if (!url)
        return;
    // Passing this marks the request as the procedure's own; both handlers compare it and skip the
    // answers to other requests.
    m_SerialId = GameEntry::WebRequest->AddWebRequest(*url, this);
}

void ProcedureCheckVersion::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    if (!m_CheckVersionComplete)
        return;

    if (m_NeedUpdateVersion) {
        // m_VersionInfo holds a value here, because m_NeedUpdateVersion can become true only after
        // the file was parsed. The next procedure gets the four numbers through the owner's data.
        owner.SetData<int>(QStringLiteral("VersionListLength"), m_VersionInfo->VersionListLength);
        owner.SetData<int>(QStringLiteral("VersionListHashCode"), m_VersionInfo->VersionListHashCode);
        owner.SetData<int>(QStringLiteral("VersionListCompressedLength"), m_VersionInfo->VersionListCompressedLength);
        owner.SetData<int>(QStringLiteral("VersionListCompressedHashCode"),
                           m_VersionInfo->VersionListCompressedHashCode);
        ChangeState<ProcedureUpdateVersion>(owner);
    } else {
        ChangeState<ProcedureVerifyResources>(owner);
    }
}

void ProcedureCheckVersion::OnLeave(fw::ProcedureOwner& owner, bool isShutdown)
{
    // Drops a request that is still open when the procedure ends. The handlers set the id to 0
    // once an answer has come, so a finished request is not removed again.
    if (m_SerialId > 0 && GameEntry::WebRequest)
        GameEntry::WebRequest->RemoveWebRequest(m_SerialId);
    m_SerialId = 0;
    ProcedureBase::OnLeave(owner, isShutdown);
}

void ProcedureCheckVersion::OnWebRequestSuccess(const fw::GameEventArgs& e)
{
    const auto& ne = static_cast<const fw::WebRequestSuccessEventArgs&>(e);
    if (!fw::IsUserData(ne.UserData, this))
        return;
    // Cleared before the file is parsed, so the id is already 0 on the early returns below.
    m_SerialId = 0;

    m_VersionInfo = VersionInfo::FromJson(ne.Bytes);
    if (!m_VersionInfo) {
        Log::Error(QStringLiteral("Parse VersionInfo failure."));
        return;
    }

    const BuildInfo* buildInfo = GameEntry::BuiltinData ? GameEntry::BuiltinData->GetBuildInfo() : nullptr;
    const QString localVersion = buildInfo ? buildInfo->GameVersion : QString();
    // Without build info the local version counts as 0, both in the log and in the forced update
    // test.
    const int localInternalVersion = buildInfo ? buildInfo->InternalGameVersion : 0;
    Log::Info(QStringLiteral("Latest game version is '%1 (%2)', local game version is '%3 (%4)'.")
                  .arg(m_VersionInfo->LatestGameVersion)
                  .arg(m_VersionInfo->InternalGameVersion)
                  .arg(localVersion)
                  .arg(localInternalVersion));

    // Only a build older than the published one is stopped; the newest build itself must get through
    // even while the file marks the update as compulsory.
    if (ProcedurePreload::NeedsForcedUpdate(localInternalVersion, *m_VersionInfo)) {
        DialogParams params;
        params.Mode = 2;
        // Without the localization component the dialog still opens, with empty texts.
        auto text = [](const char* key) {
            return GameEntry::Localization ? GameEntry::Localization->GetString(QLatin1String(key)) : QString();
        };
        params.Title = text("ForceUpdate.Title");
        params.Message = text("ForceUpdate.Message");
        params.ConfirmText = text("ForceUpdate.UpdateButton");
        const QString appUrl = buildInfo ? buildInfo->AndroidAppUrl : QString();
        // The address is captured by value, because the click comes after this method has returned
        // and its locals are gone.
        params.OnClickConfirm = [appUrl](std::any) {
            if (!appUrl.isEmpty())
                platform::StoreSdk::Instance().OpenUrl(QUrl(appUrl));
        };
        params.CancelText = text("ForceUpdate.QuitButton");
        params.OnClickCancel = [](std::any) {
            if (GameEntry::Base)
                GameEntry::Base->Shutdown(fw::ShutdownType::Quit);
        };
        UIExtension::OpenDialog(GameEntry::UI, std::move(params));
        // Returning before the completion flag is set keeps start-up from going on behind the
        // dialog.
        return;
    }

    if (!GameEntry::Resource) {
        Log::Error(QStringLiteral("Resource component is missing; can not check the version list."));
        return;
    }
    // Backslashes in the update address become forward slashes, so "a\b" turns into "a/b". The
    // change is made on a copy, and m_VersionInfo keeps the text as it was received.
    GameEntry::Resource->SetUpdatePrefixUri(
        QString(m_VersionInfo->UpdatePrefixUri).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // Set only after the update address is in place, since the procedures that follow may download
    // from it.
    m_CheckVersionComplete = true;
    m_NeedUpdateVersion = GameEntry::Resource->CheckVersionList(m_VersionInfo->InternalResourceVersion) ==
                          fw::CheckVersionListResult::NeedUpdate;
}

void ProcedureCheckVersion::OnWebRequestFailure(const fw::GameEventArgs& e)
{
    const auto& ne = static_cast<const fw::WebRequestFailureEventArgs&>(e);
    if (!fw::IsUserData(ne.UserData, this))
        return;
    // The request is over, so OnLeave has nothing to remove. No new request is made here, and the
    // procedure stays without a result.
    m_SerialId = 0;
    Log::Warning(QStringLiteral("Check version failure, error message is '%1'.").arg(ne.ErrorMessage));
}
