/*
 * Does all its work on entry and leaves for the splash procedure at the first update. The order on
 * entry matters: the analytics start reads the game version from the build information, the
 * variant is derived from the language just set, and the default dictionary is initialised after
 * the language. A component that is missing has its step skipped, and the launch still goes on.
 */
#include "app/ProcedureLaunch.h"

#include "app/BuildInfo.h"
#include "core/BuildSettings.h"
#include "app/BuiltinDataComponent.h"
#include "core/Constant.h"
#include "core/GameEntry.h"
#include "app/ProcedureSplash.h"
#include "app/SoundExtension.h"
#include "engine/Log.h"
#include "framework/BaseComponent.h"
#include "framework/LocalizationComponent.h"
#include "framework/ResourceComponent.h"
#include "framework/SettingComponent.h"
#include "platform/StoreAnalytics.h"

void ProcedureLaunch::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);

    if (GameEntry::BuiltinData)
        GameEntry::BuiltinData->InitBuildInfo();

    const BuildInfo* buildInfo = GameEntry::BuiltinData ? GameEntry::BuiltinData->GetBuildInfo() : nullptr;
    // Without build information the version is passed as an empty string.
    platform::StoreAnalytics::Instance().Start(BuildSettings::Instance().StoreClientId(), QStringLiteral("taptap"),
                                               buildInfo ? buildInfo->GameVersion : QString());

    InitLanguageSettings();
    InitCurrentVariant();
    InitSoundSettings();

    if (GameEntry::BuiltinData)
        GameEntry::BuiltinData->InitDefaultDictionary();
}

void ProcedureLaunch::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    ChangeState<ProcedureSplash>(owner);
}

QString ProcedureLaunch::VariantOf(fw::Language language)
{
    switch (language) {
    case fw::Language::ChineseTraditional:
        return QStringLiteral("zh-tw");
    case fw::Language::English:
        return QStringLiteral("en-us");
    case fw::Language::Korean:
        return QStringLiteral("ko-kr");
    // Simplified Chinese has no case of its own and lands here, as does Unspecified.
    default:
        return QStringLiteral("zh-cn");
    }
}

void ProcedureLaunch::InitLanguageSettings()
{
    if (!GameEntry::Localization)
        return;
    // The editor language counts only in editor resource mode and only when one is chosen. It
    // returns early, or the fixed language further down would replace it.
    if (GameEntry::Base && GameEntry::Base->EditorResourceMode() &&
        GameEntry::Base->EditorLanguage() != fw::Language::Unspecified) {
        GameEntry::Localization->SetLanguage(GameEntry::Base->EditorLanguage());
        return;
    }
    // The client is written for Simplified Chinese only, whatever the device or a stored setting says.
    GameEntry::Localization->SetLanguage(fw::Language::ChineseSimplified);
    Log::Info(QStringLiteral("Init language settings complete, current language is '%1'.")
                  .arg(fw::LanguageName(GameEntry::Localization->Language())));
}

void ProcedureLaunch::InitCurrentVariant()
{
    // Editor resource mode leaves the variant unset, even when an editor language was applied.
    if (GameEntry::Base && GameEntry::Base->EditorResourceMode())
        return;
    if (!GameEntry::Resource || !GameEntry::Localization)
        return;
    // InitLanguageSettings must have run by now. With the language it fixes, ChineseSimplified,
    // VariantOf takes its default branch and the variant becomes "zh-cn".
    GameEntry::Resource->SetCurrentVariant(VariantOf(GameEntry::Localization->Language()));
    Log::Info(QStringLiteral("Init current variant complete."));
}

void ProcedureLaunch::InitSoundSettings()
{
    if (!GameEntry::Setting)
        return;
    struct Group
    {
        const char* name;
        const QString& mutedKey;
        const QString& volumeKey;
        float defaultVolume;
    };
    // The last column applies when no volume is stored: a first launch has Music at 0.3, Sound and
    // UISound at 1.0, and all three unmuted.
    const Group groups[] = {
        {"Music", Constant::Setting::MusicMuted, Constant::Setting::MusicVolume, 0.3f},
        {"Sound", Constant::Setting::SoundMuted, Constant::Setting::SoundVolume, 1.0f},
        {"UISound", Constant::Setting::UISoundMuted, Constant::Setting::UISoundVolume, 1.0f},
    };
    // Each save is a synchronous write of the whole file; at every launch but the first nothing
    // changes and the file is left alone.
    bool changed = false;
    for (const Group& group : groups) {
        const QString name = QLatin1String(group.name);
        // Apply stands to the left of || so that it runs for every group. With changed first, a
        // true from Music would short-circuit the test and Sound and UISound would never be
        // applied.
        changed = SoundExtension::Apply(name, GameEntry::Setting->GetBool(group.mutedKey, false),
                                        GameEntry::Setting->GetFloat(group.volumeKey, group.defaultVolume)) ||
                  changed;
    }
    if (changed)
        GameEntry::Setting->Save();
    Log::Info(QStringLiteral("Init sound settings complete."));
}
