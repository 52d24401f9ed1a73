/*
 * Runs the resource download step of the procedure machine and reports its progress. OnEnter takes
 * the expected count and size from the procedure owner, subscribes to the update events and starts
 * the download, either at once or after the player confirms a dialog on a cellular network. While
 * it runs, the event handlers keep one length entry per resource in m_UpdateLengthData, and
 * RefreshProgress turns the sum into the text and fraction on the progress view. The completion
 * callback sets m_UpdateResourcesComplete, which OnUpdate polls to move on to ProcedurePreload.
 */
#include "app/ProcedureUpdateResources.h"

#include "app/BuiltinDataComponent.h"
#include "core/GameEntry.h"
#include "app/ProcedurePreload.h"
#include "engine/Log.h"
#include "framework/BaseComponent.h"
#include "framework/CompositeFormat.h"
#include "framework/DownloadComponent.h"
#include "framework/EventComponent.h"
#include "framework/LocalizationComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/ResourceUpdateChangedEventArgs.h"
#include "framework/ResourceUpdateFailureEventArgs.h"
#include "framework/ResourceUpdateStartEventArgs.h"
#include "framework/ResourceUpdateSuccessEventArgs.h"
#include "framework/UIComponent.h"
#include "ui/UIExtension.h"

#include <QNetworkInformation>

#include <algorithm>

QString ProcedureUpdateResources::GetByteLengthString(qint64 byteLength)
{
    // Counts below 1024 are printed whole, without decimals: 512 gives "512 Bytes".
    if (byteLength < 1024)
        return QStringLiteral("%1 Bytes").arg(byteLength);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Each unit is 1024 times the previous; EB is the last one qint64 can reach.
    double value = double(byteLength);
    int unit = -1;
    // At least one division happens, because the value is 1024 or more here, so unit is a valid
    // index after the loop. 1536 becomes 1.5 with unit 0, "1.50 KB"; 1048576 passes through 1024
    // and ends as 1 with unit 1, "1.00 MB".
    do {
        value /= 1024.0;
        ++unit;
    } while (value >= 1024.0 && unit < 5);
    return fw::CompositeFormat::Format(QStringLiteral("{0:F2} ") + QLatin1String(units[unit]), {value});
}

bool ProcedureUpdateResources::IsCarrierDataNetwork()
{
    // A probe that is set decides alone, and Qt's network backend is then not loaded at all.
    if (s_CarrierProbe)
        return s_CarrierProbe();
    // The backend is loaded on first use. If none can report the transport medium, the answer is
    // false and the download starts without asking.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::TransportMedium))
        return false;
    QNetworkInformation* information = QNetworkInformation::instance();
    return information && information->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
}

void ProcedureUpdateResources::SetCarrierDataNetworkProbe(std::function<bool()> probe)
{
    s_CarrierProbe = std::move(probe);
}

void ProcedureUpdateResources::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    m_UpdateResourcesComplete = false;

    // Both values are removed once read, so whoever enters this procedure again has to put fresh
    // ones on the owner first.
    m_UpdateCount = owner.GetData<int>(QStringLiteral("UpdateResourceCount"));
    owner.RemoveData(QStringLiteral("UpdateResourceCount"));
    m_UpdateTotalCompressedLength = owner.GetData<qint64>(QStringLiteral("UpdateResourceTotalCompressedLength"));
    owner.RemoveData(QStringLiteral("UpdateResourceTotalCompressedLength"));
    m_UpdateSuccessCount = 0;
    m_UpdateLengthData.clear();

    // The handlers are in place before StartUpdateResources can run, so the start event of the
    // first resource already finds its entry point.
    Subscribe(fw::ResourceUpdateStartEventArgs::EventId, &ProcedureUpdateResources::OnResourceUpdateStart);
    Subscribe(fw::ResourceUpdateChangedEventArgs::EventId, &ProcedureUpdateResources::OnResourceUpdateChanged);
    Subscribe(fw::ResourceUpdateSuccessEventArgs::EventId, &ProcedureUpdateResources::OnResourceUpdateSuccess);
    Subscribe(fw::ResourceUpdateFailureEventArgs::EventId, &ProcedureUpdateResources::OnResourceUpdateFailure);

    if (IsCarrierDataNetwork()) {
        auto text = [](const char* key) {
            return GameEntry::Localization ? GameEntry::Localization->GetString(QLatin1String(key)) : QString();
        };
        DialogParams params;
        params.Mode = 2;
        params.Title = text("UpdateResourceViaCarrierDataNetwork.Title");
        params.Message = text("UpdateResourceViaCarrierDataNetwork.Message");
        params.ConfirmText = text("UpdateResourceViaCarrierDataNetwork.UpdateButton");
        // The dialog can outlive this procedure. The token is tested before anything touches this,
        // so a late click does nothing.
        params.OnClickConfirm = [this, alive = AliveToken()](std::any) {
            if (!alive.expired())
                StartUpdateResources();
        };
        params.CancelText = text("UpdateResourceViaCarrierDataNetwork.QuitButton");
        params.OnClickCancel = [](std::any) {
            if (GameEntry::Base)
                GameEntry::Base->Shutdown(fw::ShutdownType::Quit);
        };
        UIExtension::OpenDialog(GameEntry::UI, std::move(params));
        // Nothing is downloaded until the confirm button calls StartUpdateResources; meanwhile
        // OnUpdate sees the completion flag still false and stays here.
        return;
    }
    StartUpdateResources();
}

void ProcedureUpdateResources::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    // The state change waits for the flag because ChangeState needs the owner, which the
    // completion callback does not have.
    if (m_UpdateResourcesComplete)
        ChangeState<ProcedurePreload>(owner);
}

void ProcedureUpdateResources::OnLeave(fw::ProcedureOwner& owner, bool isShutdown)
{
    // Destroys the progress view. The pointer is null afterwards, so another visit builds a new
    // one in StartUpdateResources.
    m_UpdateResourceForm.reset();
    ProcedureBase::OnLeave(owner, isShutdown);
}

void ProcedureUpdateResources::StartUpdateResources()
{
    // Without the builtin data or the UI component the download still runs, just with no view;
    // RefreshProgress checks the pointer for that reason.
    if (!m_UpdateResourceForm && GameEntry::BuiltinData && GameEntry::UI) {
        // The view covers the form layer; it is made before any form could be opened.
        m_UpdateResourceForm =
            UpdateResourceForm::Create(GameEntry::UI->Engine(), GameEntry::BuiltinData->UpdateResourceFormTemplate(),
                                       GameEntry::UI->InstanceRoot());
    }
    Log::Info(QStringLiteral("Start update resources..."));
    if (!GameEntry::Resource) {
        Log::Error(QStringLiteral("Resource component is missing; can not update resources."));
        return;
    }
    // The callback may arrive after the procedure is gone, so the token is checked before any
    // member is used.
    GameEntry::Resource->UpdateResources([this, alive = AliveToken()](bool hasErrors) {
        if (alive.expired())
            return;
        // With errors the flag stays false and the machine remains in this procedure.
        if (hasErrors) {
            Log::Error(QStringLiteral("Update resources complete with errors."));
            return;
        }
        m_UpdateResourcesComplete = true;
        Log::Info(QStringLiteral("Update resources complete with no errors."));
    });
}

// Linear search by resource name, null when there is no entry. The pointer is good only until
// m_UpdateLengthData next grows or loses an entry, so callers use it at once and do not keep it.
ProcedureUpdateResources::UpdateLengthData* ProcedureUpdateResources::Find(const QString& name)
{
    for (UpdateLengthData& data : m_UpdateLengthData)
        if (data.Name() == name)
            return &data;
    return nullptr;
}

void ProcedureUpdateResources::RefreshProgress()
{
    qint64 currentTotalUpdateLength = 0;
    // Finished resources stay in the list with their full compressed length, so the sum covers
    // both completed and running downloads.
    for (const UpdateLengthData& data : m_UpdateLengthData)
        currentTotalUpdateLength += data.Length;

    // A total of zero gives 0 instead of a division by zero. With a total of 4096, one finished
    // resource of 1024 and another at 1024 so far, the progress is 2048 / 4096 = 0.5.
    const float progress = m_UpdateTotalCompressedLength > 0
                               ? float(double(currentTotalUpdateLength) / m_UpdateTotalCompressedLength)
                               : 0.0f;
    const qint64 speed = GameEntry::Download ? qint64(GameEntry::Download->CurrentSpeed()) : 0;
    const QString description =
        GameEntry::Localization
            ? GameEntry::Localization->GetString(QStringLiteral("UpdateResource.Tips"), m_UpdateSuccessCount,
                                                 m_UpdateCount, GetByteLengthString(currentTotalUpdateLength),
                                                 GetByteLengthString(m_UpdateTotalCompressedLength), double(progress),
                                                 GetByteLengthString(speed))
            : QString();
    if (m_UpdateResourceForm)
        m_UpdateResourceForm->SetProgress(progress, description);
}

void ProcedureUpdateResources::OnResourceUpdateStart(const fw::GameEventArgs& e)
{
    // The cast is unchecked; it relies on this handler being subscribed under the id of exactly
    // this event type, as in OnEnter.
    const auto& ne = static_cast<const fw::ResourceUpdateStartEventArgs&>(e);
    if (UpdateLengthData* data = Find(ne.Name)) {
        Log::Warning(QStringLiteral("Update resource '%1' is invalid.").arg(ne.Name));
        // A second start for a known name begins again from zero rather than adding a duplicate
        // entry, which would count the resource twice.
        data->Length = 0;
        RefreshProgress();
        return;
    }
    // A new entry has length 0 and leaves the sum unchanged, so no refresh is needed.
    m_UpdateLengthData.emplace_back(ne.Name);
}

void ProcedureUpdateResources::OnResourceUpdateChanged(const fw::GameEventArgs& e)
{
    const auto& ne = static_cast<const fw::ResourceUpdateChangedEventArgs&>(e);
    UpdateLengthData* data = Find(ne.Name);
    if (!data) {
        Log::Warning(QStringLiteral("Update resource '%1' is invalid.").arg(ne.Name));
        return;
    }
    // The length received so far replaces the earlier one; it is not an increment, so repeated
    // events do not inflate the sum.
    data->Length = int(ne.CurrentLength);
    RefreshProgress();
}

void ProcedureUpdateResources::OnResourceUpdateSuccess(const fw::GameEventArgs& e)
{
    const auto& ne = static_cast<const fw::ResourceUpdateSuccessEventArgs&>(e);
    Log::Info(QStringLiteral("Update resource '%1' success.").arg(ne.Name));
    UpdateLengthData* data = Find(ne.Name);
    if (!data) {
        Log::Warning(QStringLiteral("Update resource '%1' is invalid.").arg(ne.Name));
        return;
    }
    // The final length is the compressed one, because the total it is measured against is
    // compressed too.
    data->Length = int(ne.CompressedLength);
    ++m_UpdateSuccessCount;
    RefreshProgress();
}

void ProcedureUpdateResources::OnResourceUpdateFailure(const fw::GameEventArgs& e)
{
    const auto& ne = static_cast<const fw::ResourceUpdateFailureEventArgs&>(e);
    const QString text =
        QStringLiteral("Update resource '%1' failure from '%2' with error message '%3', retry count '%4'.")
            .arg(ne.Name, ne.DownloadUri, ne.ErrorMessage)
            .arg(ne.RetryCount);
    // Out of retries. With a total of 3, retry counts 0 to 2 go on to drop the entry below, while
    // 3 is logged as an error and ends here.
    if (ne.RetryCount >= ne.TotalRetryCount) {
        Log::Error(text);
        return;
    }
    Log::Info(text);
    const auto it = std::find_if(m_UpdateLengthData.begin(), m_UpdateLengthData.end(),
                                 [&](const UpdateLengthData& data) { return data.Name() == ne.Name; });
    if (it == m_UpdateLengthData.end()) {
        Log::Warning(QStringLiteral("Update resource '%1' is invalid.").arg(ne.Name));
        return;
    }
    // The entry comes back with the next start event of the same resource.
    m_UpdateLengthData.erase(it);
    // The bytes of the failed attempt have left the sum, so the progress shown can go backwards.
    RefreshProgress();
}
