#include "app/ProcedurePreload.h"

#include "app/BuildInfo.h"
#include "app/BuiltinDataComponent.h"
#include "app/DataTableExtension.h"
#include "app/ProcedureChangeScene.h"
#include "app/VersionInfo.h"
#include "core/AssetUtility.h"
#include "core/BuildSettings.h"
#include "core/Constant.h"
#include "core/GameEntry.h"
#include "engine/Log.h"
#include "framework/AssetLoader.h"
#include "framework/BaseComponent.h"
#include "framework/ConfigComponent.h"
#include "framework/EventComponent.h"
#include "framework/LoadConfigFailureEventArgs.h"
#include "framework/LoadConfigSuccessEventArgs.h"
#include "framework/LoadDataTableFailureEventArgs.h"
#include "framework/LoadDataTableSuccessEventArgs.h"
#include "framework/LoadDictionaryFailureEventArgs.h"
#include "framework/LoadDictionarySuccessEventArgs.h"
#include "framework/LocalizationComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/UIComponent.h"
#include "framework/UserData.h"
#include "net/NetworkUtility.h"
#include "platform/StoreSdk.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UGuiForm.h"
#include "ui/UIExtension.h"
#include "ui/UIFormId.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QUrl>

#include <exception>
#include <utility>

bool ProcedurePreload::NeedsForcedUpdate(int localInternalGameVersion, const VersionInfo& versionInfo)
{
    // Both conditions are needed. Local 5 against a compulsory 7 gives true; 5 against an optional
    // 7, or 7 against 7, gives false.
    return localInternalGameVersion < versionInfo.InternalGameVersion && versionInfo.ForceUpdateGame;
}

void ProcedurePreload::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);

    if (!GameEntry::Event)
        Log::Error(QStringLiteral("Event component is missing; preload can not see its loads complete."));
    SubscribeLoad<fw::LoadConfigSuccessEventArgs, fw::LoadConfigFailureEventArgs>(QStringLiteral("config"));
    SubscribeLoad<fw::LoadDataTableSuccessEventArgs, fw::LoadDataTableFailureEventArgs>(QStringLiteral("data table"));
    SubscribeLoad<fw::LoadDictionarySuccessEventArgs, fw::LoadDictionaryFailureEventArgs>(QStringLiteral("dictionary"));

    // The first screen's layout compiles on the engine's loader thread while the loads below go on.
    if (GameEntry::UI)
        GameEntry::UI->PrepareUIForm(AssetUtility::GetUIFormAsset(UIFormIdName(UIFormId::LoginForm)));

    m_LoadedFlag.clear();
    m_FontFile.reset();
    LoadConfig(QStringLiteral("DefaultConfig"));
    for (const QString& dataTableName : DataTableNames)
        LoadDataTable(dataTableName);
    LoadDictionary(QStringLiteral("Default"));
    LoadFont(MainFontName);
}

void ProcedurePreload::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);

    // The first pass lets a font that waits in m_FontFile count as ready. With the eight other
    // entries true it falls through to add the font; with one table still false it returns and the
    // font keeps waiting.
    for (const auto& [name, loaded] : m_LoadedFlag)
        if (!loaded && !(m_FontFile && name == FontKey(m_FontFile->fontName)))
            return;
    if (m_FontFile) {
        // The exchange empties m_FontFile before the font is added, so the file is tried once. If
        // that fails, its entry stays false and the pass below holds the procedure here.
        const FontFile font = *std::exchange(m_FontFile, std::nullopt);
        OnFontAdded(font.fontName, font.assetName, QFontDatabase::addApplicationFont(font.path));
    }
    for (const auto& [name, loaded] : m_LoadedFlag)
        if (!loaded)
            return;

    if (m_CheckUpdate) {
        // Cleared before the call, because a QCoro task starts running at once, up to its first
        // suspension.
        m_CheckUpdate = false;
        // Later frames find the request made and wait for the check to pass.
        m_CheckVersionTask.emplace(CheckVersion(AliveToken()));
        return;
    }

    // m_NeedUpdate starts out true and only HandleVersionFile clears it, so no answer yet and an
    // answer that demands an update both keep the procedure waiting.
    if (!m_NeedUpdate) {
        owner.SetData<int>(QStringLiteral("NextSceneId"),
                           GameEntry::Config ? GameEntry::Config->GetInt(QStringLiteral("Scene.Loading")) : 0);
        ChangeState<ProcedureChangeScene>(owner);
    }
}

void ProcedurePreload::LoadConfig(const QString& configName)
{
    const QString configAssetName = AssetUtility::GetConfigAsset(configName, false);
    // Entered before the read starts, since a success event raised during the call would otherwise
    // be overwritten with false. It also stays false when the component is missing, which keeps
    // preload from moving on without its configuration.
    m_LoadedFlag[configAssetName] = false;
    if (!GameEntry::Config) {
        Log::Error(QStringLiteral("Config component is missing; can not load config '%1'.").arg(configAssetName));
        return;
    }
    // Passing this as user data lets the event handlers tell these loads from those started
    // elsewhere.
    GameEntry::Config->ReadData(configAssetName, Constant::AssetPriority::ConfigAsset, this);
}

void ProcedurePreload::LoadDataTable(const QString& dataTableName)
{
    const QString dataTableAssetName = AssetUtility::GetDataTableAsset(dataTableName, false);
    // The key is the full asset name, not the table name, because the success event marks the
    // entry by its AssetName.
    m_LoadedFlag[dataTableAssetName] = false;
    DataTableExtension::LoadDataTable(dataTableName, dataTableAssetName, this);
}

void ProcedurePreload::LoadDictionary(const QString& dictionaryName)
{
    const QString dictionaryAssetName = AssetUtility::GetDictionaryAsset(dictionaryName, false);
    m_LoadedFlag[dictionaryAssetName] = false;
    if (!GameEntry::Localization) {
        Log::Error(QStringLiteral("Localization component is missing; can not load dictionary '%1'.")
                       .arg(dictionaryAssetName));
        return;
    }
    // The built-in dictionary only bridges the time before this one; the full dictionary carries its keys
    // too, and a key added twice would fail the whole parse.
    GameEntry::Localization->RemoveAllRawStrings();
    GameEntry::Localization->ReadData(dictionaryAssetName, Constant::AssetPriority::DictionaryAsset, this);
}

void ProcedurePreload::LoadFont(const QString& fontName)
{
    // The font is not reported by an event, so its entry has a key of its own, "Font.MainFont" for
    // the main font, which OnUpdate and OnFontAdded build in the same way.
    const QString key = FontKey(fontName);
    const QString assetName = AssetUtility::GetFontAsset(fontName);
    m_LoadedFlag[key] = false;
    fw::IAssetLoader* loader = fw::AssetLoader::Get();
    if (!loader) {
        Log::Error(QStringLiteral("Can not load font '%1' from '%2' with error message '%3'.")
                       .arg(fontName, assetName, QStringLiteral("no resource loader")));
        return;
    }
    // A font on disk is added from its file once everything else is in: the font database then
    // reads only the tables it needs, where added as data all of its megabytes would be read
    // first and held in memory for good. Anything else comes through the loader as bytes.
    const QString path = loader->ResolvePath(assetName);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // Only noted here. The entry stays false until OnUpdate adds the file.
        m_FontFile = FontFile{fontName, assetName, path};
        return;
    }
    loader->LoadAsset(
        assetName, Constant::AssetPriority::FontAsset,
        [this, alive = AliveToken(), fontName](const QString& loadedAssetName, const QByteArray& bytes, float) {
            // The loader may answer after the procedure is gone, so the token is tested before any
            // member is used. The failure callback below captures only the font name and needs no
            // such test.
            if (!alive.expired())
                OnFontAdded(fontName, loadedAssetName, QFontDatabase::addApplicationFontFromData(bytes));
        },
        [fontName](const QString& failedAssetName, const QString& errorMessage) {
            Log::Error(QStringLiteral("Can not load font '%1' from '%2' with error message '%3'.")
                           .arg(fontName, failedAssetName, errorMessage));
        });
}

// Both font paths end here. Only a font that Qt accepted and that has at least one family marks
// the entry as loaded.
void ProcedurePreload::OnFontAdded(const QString& fontName, const QString& assetName, int fontId)
{
    // Qt returns -1 for a font it can not add; such an id is treated like a font without families.
    const QStringList families = fontId < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(fontId);
    if (families.isEmpty()) {
        Log::Error(QStringLiteral("Can not load font '%1' from '%2' with error message '%3'.")
                       .arg(fontName, assetName, QStringLiteral("the data is not a font")));
        return;
    }
    m_LoadedFlag[FontKey(fontName)] = true;
    // Qt finds a font by its family name, which comes from the font data and need not match
    // fontName.
    UGuiForm::SetMainFont(families.first());
    Log::Info(QStringLiteral("Load font '%1' OK.").arg(fontName));
}

template <class Success, class Failure> void ProcedurePreload::SubscribeLoad(const QString& kind)
{
    AddSubscription(Success::EventId, [this, kind](const fw::GameEventArgs& e) {
        // The subscription is made with Success::EventId, so the event's id vouches for its type.
        // A new pair of event classes must keep to that.
        const auto& ne = static_cast<const Success&>(e);
        // Other code may load assets of the same kind. Without this test their events would add
        // foreign entries to m_LoadedFlag.
        if (!fw::IsUserData(ne.UserData, this))
            return;
        m_LoadedFlag[ne.AssetName] = true;
        Log::Info(QStringLiteral("Load %1 '%2' OK.").arg(kind, ne.AssetName));
    });
    AddSubscription(Failure::EventId, [this, kind](const fw::GameEventArgs& e) {
        const auto& ne = static_cast<const Failure&>(e);
        if (!fw::IsUserData(ne.UserData, this))
            return;
        // The entry is left false on purpose of the wait: a failed load is logged and OnUpdate
        // does not get past it.
        Log::Error(QStringLiteral("Can not load %1 '%2' from '%3' with error message '%4'.")
                       .arg(kind, ne.AssetName, ne.AssetName, ne.ErrorMessage));
    });
}

QCoro::Task<> ProcedurePreload::CheckVersion(std::weak_ptr<void> alive)
{
    const std::optional<QString> url = CheckVersionUrl();
    if (!url)
        co_return;
    std::optional<QString> text;
    try {
        text = co_await NetworkUtility::Get(*url);
    } catch (const std::exception& error) {
        Log::Error(
            QStringLiteral("Check version failure, error message is '%1'.").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    // The machine may have been shut down while the request was in flight.
    if (alive.expired())
        co_return;
    // The start stays here without the version file; the player learns why rather than watching
    // the loading screen (a server that is down, or whose certificate this client refused).
    if (!text && GameEntry::ToastManager)
        GameEntry::ToastManager->Show(ToastManagerComponent::NetworkFailedText);
    HandleVersionFile(text);
    // The answer came from the network, not from a frame: the machine moves on at its next turn.
    if (GameEntry::Procedure)
        GameEntry::Procedure->RequestUpdate();
}

void ProcedurePreload::HandleVersionFile(const std::optional<QString>& text)
{
    // A reply without text and a text that can not be parsed both end as a null pointer and are
    // handled alike.
    std::unique_ptr<VersionInfo> versionInfo = text ? VersionInfo::FromJson(text->toUtf8()) : nullptr;
    if (!versionInfo) {
        Log::Error(QStringLiteral("Parse VersionInfo failure."));
        return;
    }

    const BuildInfo* buildInfo = GameEntry::BuiltinData ? GameEntry::BuiltinData->GetBuildInfo() : nullptr;
    // Without build information the local version is 0, which is older than any positive store
    // version, so a compulsory update would then be demanded.
    const int localInternalVersion = buildInfo ? buildInfo->InternalGameVersion : 0;
    Log::Info(QStringLiteral("Latest game version is '%1 (%2)', local game version is '%3 (%4)'.")
                  .arg(versionInfo->LatestGameVersion)
                  .arg(versionInfo->InternalGameVersion)
                  .arg(buildInfo ? buildInfo->GameVersion : QString())
                  .arg(localInternalVersion));

    if (NeedsForcedUpdate(localInternalVersion, *versionInfo)) {
        // m_NeedUpdate stays true, so the game can not move on behind the dialog.
        OpenForceUpdateDialog();
        return;
    }
    m_NeedUpdate = false;
}

void ProcedurePreload::OpenForceUpdateDialog()
{
    // Without a localization component the dialog still opens, with empty texts.
    auto text = [](const char* key) {
        return GameEntry::Localization ? GameEntry::Localization->GetString(QLatin1String(key)) : QString();
    };
    DialogParams params;
    params.Mode = 2;
    params.Title = text("ForceUpdate.Title");
    params.Message = text("ForceUpdate.Message");
    params.ConfirmText = text("ForceUpdate.UpdateButton");
    // Neither handler captures the procedure, so they do not depend on its lifetime; they reach
    // everything through GameEntry and the singletons.
    params.OnClickConfirm = [](std::any) {
        platform::StoreSdk& store = platform::StoreSdk::Instance();
        // The store app is preferred. Without it the address from the build information is opened,
        // and if that is empty the click opens nothing.
        if (store.IsStoreAppInstalled()) {
            store.OpenUpdatePage(BuildSettings::Instance().StoreAppId(), BuildSettings::Instance().StoreWebPage());
            return;
        }
        const BuildInfo* buildInfo = GameEntry::BuiltinData ? GameEntry::BuiltinData->GetBuildInfo() : nullptr;
        if (buildInfo && !buildInfo->AndroidAppUrl.isEmpty())
            store.OpenUrl(QUrl(buildInfo->AndroidAppUrl));
    };
    params.CancelText = text("ForceUpdate.QuitButton");
    // Declining ends the game, as there is no way past a compulsory update.
    params.OnClickCancel = [](std::any) {
        if (GameEntry::Base)
            GameEntry::Base->Shutdown(fw::ShutdownType::Quit);
    };
    UIExtension::OpenDialog(GameEntry::UI, std::move(params));
}
