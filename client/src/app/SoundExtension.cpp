/*
 * Switches sound groups' mute and volume and plays sounds looked up by data-table id. Settings
 * calls first resolve the group by name, change it live, then store the value under a key built
 * from that name. Playback calls find the row, fill the play parameters from it and hand an asset
 * path to the sound component. The serial id of the current music is the one piece of state kept
 * between calls, so that music can be stopped before the next piece starts. Component pointers are
 * checked before use, so a call made before they are registered does nothing or returns its
 * fallback.
 */
#include "app/SoundExtension.h"

#include "core/AssetUtility.h"
#include "core/Constant.h"
#include "app/DRMusic.h"
#include "app/DRSound.h"
#include "app/DRUISound.h"
#include "core/GameEntry.h"
#include "engine/Log.h"
#include "framework/DataTableComponent.h"
#include "framework/SettingComponent.h"
#include "framework/SoundComponent.h"
#include "framework/SoundGroup.h"

namespace {
// Music takes a fixed priority because PlayMusic reads nothing but the asset name from its row;
// sounds and UI sounds bring their own.
constexpr int MusicPriority = 64;

// The group of that name, or null after the warning the caller owes the player's settings.
fw::SoundGroup* FindGroup(const QString& soundGroupName)
{
    if (soundGroupName.isEmpty()) {
        Log::Warning(QStringLiteral("Sound group is invalid."));
        return nullptr;
    }
    // A sound component that is not registered yet ends in the same null and warning as an unknown
    // name.
    fw::SoundGroup* group = GameEntry::Sound ? GameEntry::Sound->GetSoundGroup(soundGroupName) : nullptr;
    if (!group)
        Log::Warning(QStringLiteral("Sound group '%1' is invalid.").arg(soundGroupName));
    return group;
}

// The keys use "{0}" as placeholder, which QString::arg does not handle, hence the replace.
// "Setting.{0}Muted" with "Music" gives "Setting.MusicMuted".
QString SettingKey(const QString& format, const QString& soundGroupName)
{
    // replace() edits in place, so it works on a copy and the shared constant stays intact.
    return QString(format).replace(QStringLiteral("{0}"), soundGroupName);
}

// Null stands for a missing component as well as a missing table, so callers need a single check.
template <class Row> const Row* FindRow(int id)
{
    if (!GameEntry::DataTable)
        return nullptr;
    auto* table = GameEntry::DataTable->GetDataTable<Row>();
    return table ? table->GetDataRow(id) : nullptr;
}
} // namespace

// An unknown group returns before the settings are touched, so no key is written for it. The file
// is saved on every call; use Apply to set several groups at once.
void SoundExtension::Mute(const QString& soundGroupName, bool mute)
{
    fw::SoundGroup* group = FindGroup(soundGroupName);
    if (!group)
        return;
    group->SetMute(mute);
    if (GameEntry::Setting) {
        GameEntry::Setting->SetBool(SettingKey(Constant::Setting::SoundGroupMuted, soundGroupName), mute);
        GameEntry::Setting->Save();
    }
}

// Same path as Mute: the live group first, then the stored value and an immediate save.
void SoundExtension::SetVolume(const QString& soundGroupName, float volume)
{
    fw::SoundGroup* group = FindGroup(soundGroupName);
    if (!group)
        return;
    group->SetVolume(volume);
    if (GameEntry::Setting) {
        GameEntry::Setting->SetFloat(SettingKey(Constant::Setting::SoundGroupVolume, soundGroupName), volume);
        GameEntry::Setting->Save();
    }
}

bool SoundExtension::Apply(const QString& soundGroupName, bool mute, float volume)
{
    fw::SoundGroup* group = FindGroup(soundGroupName);
    if (!group)
        return false;
    group->SetMute(mute);
    group->SetVolume(volume);
    // The group has already changed here; false only says that there is nothing to save.
    if (!GameEntry::Setting)
        return false;
    fw::SettingComponent& settings = *GameEntry::Setting;
    const QString mutedKey = SettingKey(Constant::Setting::SoundGroupMuted, soundGroupName);
    const QString volumeKey = SettingKey(Constant::Setting::SoundGroupVolume, soundGroupName);
    // The old texts must be read before the two writes below, or the comparison at the end would
    // compare the new values with themselves.
    const QString mutedBefore = settings.GetString(mutedKey);
    const QString volumeBefore = settings.GetString(volumeKey);
    const bool hadBoth = settings.HasSetting(mutedKey) && settings.HasSetting(volumeKey);
    settings.SetBool(mutedKey, mute);
    settings.SetFloat(volumeKey, volume);
    // Stored texts are compared, not the floats. With 0.5 stored and 0.5 applied nothing differs
    // and the result is false; applying 0.8 gives true. A key that was absent before also counts
    // as a change, whatever value it now holds.
    return !hadBoth || settings.GetString(mutedKey) != mutedBefore || settings.GetString(volumeKey) != volumeBefore;
}

// Asks the live group, not the settings; a missing group also logs a warning.
bool SoundExtension::IsMuted(const QString& soundGroupName)
{
    fw::SoundGroup* group = FindGroup(soundGroupName);
    return group ? group->Mute() : true;
}

float SoundExtension::GetVolume(const QString& soundGroupName)
{
    fw::SoundGroup* group = FindGroup(soundGroupName);
    return group ? group->Volume() : 0.0f;
}

std::optional<int> SoundExtension::PlayMusic(int musicId)
{
    // The old music stops before the new id is looked up, so an unknown id leaves silence rather
    // than the previous piece.
    StopMusic();
    const DRMusic* drMusic = FindRow<DRMusic>(musicId);
    if (!drMusic || !GameEntry::Sound) {
        Log::Warning(QStringLiteral("Can not load music '%1' from data table.").arg(musicId));
        return std::nullopt;
    }
    fw::PlaySoundParams params;
    params.priority = MusicPriority;
    params.loop = true;
    params.volumeInSoundGroup = 1.0f;
    params.fadeInSeconds = FadeVolumeDuration;
    params.spatialBlend = 0.0f;
    // Kept so that StopMusic can name this sound later.
    s_MusicSerialId = GameEntry::Sound->PlaySound(AssetUtility::GetMusicAsset(drMusic->AssetName),
                                                  QStringLiteral("Music"), Constant::AssetPriority::MusicAsset, params);
    return s_MusicSerialId;
}

void SoundExtension::StopMusic()
{
    if (!s_MusicSerialId)
        return;
    if (GameEntry::Sound)
        GameEntry::Sound->StopSound(*s_MusicSerialId, FadeVolumeDuration);
    // Forgotten even when there is no sound component, so a second StopMusic returns at once.
    s_MusicSerialId.reset();
}

// The serial id goes to the caller alone; StopMusic does not reach these sounds, so whoever starts
// a looping one must keep its id.
std::optional<int> SoundExtension::PlaySound(int soundId)
{
    const DRSound* drSound = FindRow<DRSound>(soundId);
    if (!drSound || !GameEntry::Sound) {
        Log::Warning(QStringLiteral("Can not load sound '%1' from data table.").arg(soundId));
        return std::nullopt;
    }
    fw::PlaySoundParams params;
    params.priority = drSound->Priority;
    params.loop = drSound->Loop;
    params.volumeInSoundGroup = drSound->Volume;
    params.spatialBlend = drSound->SpatialBlend;
    params.maxDistance = drSound->MaxDistance;
    return GameEntry::Sound->PlaySound(AssetUtility::GetSoundAsset(drSound->AssetName), QStringLiteral("Sound"),
                                       Constant::AssetPriority::SoundAsset, params);
}

// The row supplies just priority and volume; loop, spatial blend and distance stay at the defaults
// of PlaySoundParams.
std::optional<int> SoundExtension::PlayUISound(int uiSoundId)
{
    const DRUISound* drUISound = FindRow<DRUISound>(uiSoundId);
    if (!drUISound || !GameEntry::Sound) {
        Log::Warning(QStringLiteral("Can not load UI sound '%1' from data table.").arg(uiSoundId));
        return std::nullopt;
    }
    fw::PlaySoundParams params;
    params.priority = drUISound->Priority;
    params.volumeInSoundGroup = drUISound->Volume;
    return GameEntry::Sound->PlaySound(AssetUtility::GetUISoundAsset(drUISound->AssetName), QStringLiteral("UISound"),
                                       Constant::AssetPriority::UISoundAsset, params);
}
