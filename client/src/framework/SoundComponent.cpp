#include "framework/SoundComponent.h"

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/AssetLoader.h"
#include "framework/PlaySoundFailureEventArgs.h"
#include "framework/PlaySoundSuccessEventArgs.h"
#include "framework/SoundGroup.h"

#include <QAudioDevice>
#include <QDateTime>
#include <QFileInfo>
#include <QMediaDevices>
#include <algorithm>

namespace fw {

SoundComponent::SoundComponent(QObject* parent) : FrameworkComponent(parent)
{
    m_Devices = new QMediaDevices(this);
    m_AudioAvailable = !QMediaDevices::audioOutputs().isEmpty();
    if (!m_AudioAvailable)
        Log::Info(QStringLiteral("No audio output found; sounds will only be logged."));
    connect(m_Devices, &QMediaDevices::audioOutputsChanged, this, [this] {
        if (!m_AudioForced)
            m_AudioAvailable = !QMediaDevices::audioOutputs().isEmpty();
    });
    AttachClock(engine::FrameClock::Instance());
}

SoundComponent::~SoundComponent()
{
    // The base QObject would cut these connections only after m_Groups and m_Pending have been
    // destroyed, so they are cut here while both still exist.
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
}

void SoundComponent::AttachClock(engine::FrameClock* clock)
{
    // Dropping the old connections first keeps a second call from running Update twice per frame.
    QObject::disconnect(m_Tick);
    QObject::disconnect(m_Turn);
    m_Clock = clock;
    if (!clock)
        return;
    m_Tick = connect(clock, &engine::FrameClock::Tick, this, &SoundComponent::Update);
    // A sound asked for starts at the next turn, before the procedures move on in it; fades and
    // endings keep to the frames.
    m_Turn = connect(clock, &engine::FrameClock::Turn, this, [this] { StartPending(); });
}

void SoundComponent::SetAudioAvailable(bool available)
{
    // From here on the device-change handler leaves m_AudioAvailable alone; queued sounds take the
    // new value when they start.
    m_AudioForced = true;
    m_AudioAvailable = available;
}

bool SoundComponent::HasSoundGroup(const QString& groupName) const
{
    return GetSoundGroup(groupName) != nullptr;
}

SoundGroup* SoundComponent::GetSoundGroup(const QString& groupName) const
{
    // Groups are never removed and sit behind unique_ptr, so the pointer returned stays valid as
    // more groups are added.
    for (const auto& group : m_Groups)
        if (group->Name() == groupName)
            return group.get();
    return nullptr;
}

QList<SoundGroup*> SoundComponent::GetAllSoundGroups() const
{
    QList<SoundGroup*> groups;
    for (const auto& group : m_Groups)
        groups.append(group.get());
    return groups;
}

bool SoundComponent::AddSoundGroup(const QString& groupName, int soundAgentCount)
{
    return AddSoundGroup(groupName, false, false, 1.0f, soundAgentCount);
}

bool SoundComponent::AddSoundGroup(const QString& groupName, bool avoidBeingReplacedBySamePriority, bool mute,
                                   float volume, int soundAgentCount)
{
    // A duplicate name is refused and the existing group keeps its settings.
    if (groupName.isEmpty() || soundAgentCount < 1 || HasSoundGroup(groupName))
        return false;
    auto group = std::make_unique<SoundGroup>(groupName, soundAgentCount);
    group->SetAvoidBeingReplacedBySamePriority(avoidBeingReplacedBySamePriority);
    group->SetMute(mute);
    group->SetVolume(volume);
    m_Groups.push_back(std::move(group));
    return true;
}

int SoundComponent::PlaySound(const QString& soundAssetName, const QString& soundGroupName, int priority,
                              const PlaySoundParams& params, std::any userData)
{
    PendingSound sound;
    sound.serialId = ++m_NextSerialId;
    sound.sequence = m_NextSequence++;
    sound.assetName = soundAssetName;
    sound.groupName = soundGroupName;
    sound.priority = priority;
    sound.params = params;
    sound.userData = std::move(userData);
    sound.queuedAtMs = QDateTime::currentMSecsSinceEpoch();
    m_Pending.push_back(std::move(sound));
    // Without a clock the request waits until Update is called by hand.
    if (m_Clock)
        m_Clock->RequestTurn();
    return m_NextSerialId;
}

bool SoundComponent::StopSound(int serialId, float fadeOutSeconds)
{
    const auto pending = std::find_if(m_Pending.begin(), m_Pending.end(),
                                      [serialId](const PendingSound& s) { return s.serialId == serialId; });
    if (pending != m_Pending.end()) {
        m_Pending.erase(pending);
        return true;
    }
    for (const auto& group : m_Groups) {
        if (SoundAgent* agent = group->FindAgent(serialId)) {
            agent->Stop(fadeOutSeconds);
            UpdateDemand();
            return true;
        }
    }
    return false;
}

void SoundComponent::UpdateDemand()
{
    const bool fading =
        m_Clock && std::any_of(m_Groups.begin(), m_Groups.end(), [](const auto& group) { return group->NeedsFrames(); });
    engine::FrameClock::Keep(m_Demand, fading);
}

void SoundComponent::StopAllLoadingSounds()
{
    m_Pending.clear();
}

void SoundComponent::StopAllLoadedSounds(float fadeOutSeconds)
{
    for (const auto& group : m_Groups)
        group->StopAll(fadeOutSeconds);
    UpdateDemand();
}

bool SoundComponent::IsLoadingSound(int serialId) const
{
    return std::any_of(m_Pending.begin(), m_Pending.end(),
                       [serialId](const PendingSound& s) { return s.serialId == serialId; });
}

QList<int> SoundComponent::GetAllLoadingSoundSerialIds() const
{
    QList<int> ids;
    for (const PendingSound& s : m_Pending)
        ids.append(s.serialId);
    return ids;
}

bool SoundComponent::IsPlayingSound(int serialId) const
{
    for (const auto& group : m_Groups)
        if (group->FindAgent(serialId))
            return true;
    return false;
}

IAssetLoader* SoundComponent::Loader() const
{
    // The fallback is looked up on each call, so a loader published after construction is still
    // found. The result can be null, which StartPending reports as a failure.
    return m_Loader ? m_Loader : AssetLoader::Get();
}

void SoundComponent::Update(float, float realElapseSeconds)
{
    // Groups advance first: an agent whose sound ends in this step is free for a pending one, and
    // a sound started below is not charged with time from before it began.
    for (const auto& group : m_Groups)
        group->Update(realElapseSeconds);
    StartPending();
}

void SoundComponent::StartPending()
{
    std::vector<PendingSound> due;
    due.swap(m_Pending);
    std::stable_sort(due.begin(), due.end(),
                     [](const PendingSound& a, const PendingSound& b) { return a.priority > b.priority; });
    for (const PendingSound& sound : due) {
        SoundGroup* group = GetSoundGroup(sound.groupName);
        if (!group) {
            Fail(sound, QStringLiteral("Sound group '%1' does not exist.").arg(sound.groupName));
            continue;
        }
        IAssetLoader* loader = Loader();
        const QString path = loader ? loader->ResolvePath(sound.assetName) : QString();
        if (path.isEmpty()) {
            Fail(sound, loader ? QStringLiteral("Sound asset name '%1' is invalid.").arg(sound.assetName)
                               : QStringLiteral("There is no asset loader for sound '%1'.").arg(sound.assetName));
            continue;
        }
        if (!QFileInfo(path).isFile()) {
            Fail(sound, QStringLiteral("Sound asset '%1' does not exist at '%2'.").arg(sound.assetName, path));
            continue;
        }
        SoundAgent* agent = group->PickAgent(sound.params.priority);
        if (!agent) {
            Fail(sound, QStringLiteral("Sound group '%1' has no agent free for priority %2.")
                            .arg(sound.groupName)
                            .arg(sound.params.priority));
            continue;
        }
        agent->Play(sound.serialId, sound.assetName, path, sound.params, m_AudioAvailable);

        auto success = std::make_shared<PlaySoundSuccessEventArgs>();
        success->SerialId = sound.serialId;
        success->SoundAssetName = sound.assetName;
        success->SoundGroupName = sound.groupName;
        success->Duration = float(QDateTime::currentMSecsSinceEpoch() - sound.queuedAtMs) / 1000.0f;
        success->Silent = !m_AudioAvailable;
        success->UserData = sound.userData;
        Fire(success);
    }
    UpdateDemand();
}

void SoundComponent::Fail(const PendingSound& sound, const QString& errorMessage)
{
    Log::Warning(QStringLiteral("Play sound '%1' failure: %2").arg(sound.assetName, errorMessage));
    auto failure = std::make_shared<PlaySoundFailureEventArgs>();
    failure->SerialId = sound.serialId;
    failure->SoundAssetName = sound.assetName;
    failure->SoundGroupName = sound.groupName;
    failure->ErrorMessage = errorMessage;
    failure->UserData = sound.userData;
    Fire(failure);
}

void SoundComponent::Fire(std::shared_ptr<GameEventArgs> args)
{
    if (m_Events)
        m_Events->Fire(this, std::move(args));
}

} // namespace fw
