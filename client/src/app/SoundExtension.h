#pragma once

#include <QString>

#include <optional>

// Sound settings and playback by data-table id. Groups are "Music", "Sound" and "UISound";
// mute and volume changes are stored under "Setting.{group}Muted" / "Setting.{group}Volume".
class SoundExtension
{
  public:
    static void Mute(const QString& soundGroupName, bool mute);
    static void SetVolume(const QString& soundGroupName, float volume);
    // Puts a group's mute and volume in place and into the settings, without writing the settings
    // file; true when the settings now hold something the file does not, so the caller saves once
    // for every group rather than once per value.
    static bool Apply(const QString& soundGroupName, bool mute, float volume);
    // A missing group reads as muted with volume 0.
    static bool IsMuted(const QString& soundGroupName);
    static float GetVolume(const QString& soundGroupName);

    // Returns the serial id of the started music, or nothing.
    static std::optional<int> PlayMusic(int musicId);
    static void StopMusic();
    static std::optional<int> PlaySound(int soundId);
    static std::optional<int> PlayUISound(int uiSoundId);

    static constexpr float FadeVolumeDuration = 1.0f;

  private:
    static inline std::optional<int> s_MusicSerialId;
};
