#pragma once

#include "engine/FrameClock.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkComponent.h"
#include "framework/PlaySoundParams.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <any>
#include <memory>
#include <optional>
#include <vector>

class QMediaDevices;

namespace engine {
class FrameClock;
}

namespace fw {

class IAssetLoader;
class SoundGroup;

// Sound groups over Qt Multimedia. PlaySound returns a serial id at once; the sound starts on a later
// frame (PlaySoundSuccess) or fails (PlaySoundFailure, and a warning in the log). On a machine without an
// audio output every sound is played silently: logged, tracked and stoppable, never sent to a device.
class SoundComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit SoundComponent(QObject* parent = nullptr);
    ~SoundComponent() override;

    QString Name() const override { return QStringLiteral("Sound"); }

    // Resolves sound asset names to files; defaults to the loader published by AssetLoader::Get().
    void SetAssetLoader(IAssetLoader* loader) { m_Loader = loader; }
    void SetEventComponent(EventComponent* events) { m_Events = events; }

    // False when no audio output was found; then every sound plays silently.
    bool AudioAvailable() const { return m_AudioAvailable; }
    // Forces silent playback on or off; for tests and a "no sound" command line.
    void SetAudioAvailable(bool available);

    bool HasSoundGroup(const QString& groupName) const;
    SoundGroup* GetSoundGroup(const QString& groupName) const;
    QList<SoundGroup*> GetAllSoundGroups() const;
    int SoundGroupCount() const { return int(m_Groups.size()); }
    // False for an empty name, a name in use or agentCount < 1.
    bool AddSoundGroup(const QString& groupName, int soundAgentCount);
    bool AddSoundGroup(const QString& groupName, bool avoidBeingReplacedBySamePriority, bool mute, float volume,
                       int soundAgentCount);

    int PlaySound(const QString& soundAssetName, const QString& soundGroupName, int priority = 0,
                  const PlaySoundParams& params = {}, std::any userData = {});
    // A loading sound is cancelled; a playing one fades out over `fadeOutSeconds` and stops.
    bool StopSound(int serialId, float fadeOutSeconds = 0);
    void StopAllLoadingSounds();
    void StopAllLoadedSounds(float fadeOutSeconds = 0);

    bool IsLoadingSound(int serialId) const;
    QList<int> GetAllLoadingSoundSerialIds() const;
    bool IsPlayingSound(int serialId) const;

    // Attached to the process-wide frame clock on construction; null detaches (tests then call Update).
    void AttachClock(engine::FrameClock* clock);
    void Update(float elapseSeconds, float realElapseSeconds);

  private:
    struct PendingSound
    {
        int serialId = 0;
        quint64 sequence = 0;
        QString assetName;
        QString groupName;
        int priority = 0;
        PlaySoundParams params;
        std::any userData;
        qint64 queuedAtMs = 0;
    };

    void StartPending();
    void UpdateDemand();
    void Fail(const PendingSound& sound, const QString& errorMessage);
    void Fire(std::shared_ptr<GameEventArgs> args);
    IAssetLoader* Loader() const;

    std::vector<std::unique_ptr<SoundGroup>> m_Groups;
    std::vector<PendingSound> m_Pending;
    int m_NextSerialId = 0;
    quint64 m_NextSequence = 0;
    bool m_AudioAvailable = false;
    bool m_AudioForced = false;
    QMediaDevices* m_Devices = nullptr;
    IAssetLoader* m_Loader = nullptr;
    QPointer<EventComponent> m_Events;
    QMetaObject::Connection m_Tick;
    QMetaObject::Connection m_Turn;
    engine::FrameClock* m_Clock = nullptr;
    // Frames while a sound fades.
    std::optional<engine::FrameClock::Demand> m_Demand;
};

} // namespace fw
