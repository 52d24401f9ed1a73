/*
 * Plays one sound at a time for a group and frees itself when the sound ends, fails, is stopped or
 * fades out. A nonzero serial id marks the agent busy, and Release, the common end of those paths,
 * returns it to idle. Play sets the state and starts the player, while Update must be called
 * regularly to move the fades and push the resulting volume to the output. Silent sounds keep the
 * same state without using a player.
 */
#include "framework/SoundAgent.h"

#include "engine/Log.h"
#include "framework/SoundGroup.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace fw {

SoundAgent::SoundAgent(SoundGroup* group, int index) : m_Group(group), m_Index(index) {}

SoundAgent::~SoundAgent()
{
    Release();
}

float SoundAgent::EffectiveVolume() const
{
    if (!IsBusy() || m_Group->Mute() || m_Params.muteInSoundGroup)
        return 0;
    // Group volume 0.8, sound volume 0.5 and a half-finished fade of 0.5 give 0.2. The clamp holds
    // products above 1 to full volume.
    return qBound(0.0f, m_Group->Volume() * m_Params.volumeInSoundGroup * m_Fade, 1.0f);
}

void SoundAgent::EnsurePlayer()
{
    if (m_Player)
        return;
    m_Output = std::make_unique<QAudioOutput>();
    m_Player = std::make_unique<QMediaPlayer>();
    m_Player->setAudioOutput(m_Output.get());
    // A device that vanishes or a file the backend can not decode ends this sound only.
    QObject::connect(
        m_Player.get(), &QMediaPlayer::errorOccurred, m_Player.get(), [this](QMediaPlayer::Error, const QString& text) {
            // Logged before Release, which clears the asset name.
            Log::Warning(QStringLiteral("Sound '%1' in group '%2' failed: %3").arg(m_AssetName, m_Group->Name(), text));
            Release();
        });
    QObject::connect(m_Player.get(), &QMediaPlayer::mediaStatusChanged, m_Player.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia && !m_Params.loop)
                             Release();
                     });
}

void SoundAgent::Play(int serialId, const QString& assetName, const QString& filePath, const PlaySoundParams& params,
                      bool audible)
{
    // Ends whatever was playing and clears leftover fade state. The serial id must not be 0, as
    // that means idle.
    Release();
    m_SerialId = serialId;
    m_AssetName = assetName;
    m_Params = params;
    m_FadeInSeconds = qMax(0.0f, params.fadeInSeconds);
    m_Fade = m_FadeInSeconds > 0 ? 0.0f : 1.0f;
    m_FadeOutSeconds = 0;
    m_EndAfterFrame = false;

    if (!audible || filePath.isEmpty()) {
        Log::Info(QStringLiteral("Sound '%1' in group '%2' plays silently (no audio output), loop %3.")
                      .arg(assetName, m_Group->Name(), params.loop ? QStringLiteral("on") : QStringLiteral("off")));
        // A silent one-shot has no length to wait for; it frees its agent on the next frame.
        m_EndAfterFrame = !params.loop;
        return;
    }
    EnsurePlayer();
    m_Player->setLoops(params.loop ? QMediaPlayer::Infinite : 1);
    m_Player->setPlaybackRate(params.pitch > 0 ? params.pitch : 1.0);
    m_Player->setSource(QUrl::fromLocalFile(filePath));
    if (params.time > 0)
        m_Player->setPosition(qint64(params.time * 1000));
    // Sets the volume before playback begins, so a sound that fades in starts at 0 and not at the
    // previous sound's level.
    Refresh();
    m_Player->play();
}

void SoundAgent::Stop(float fadeOutSeconds)
{
    if (!IsBusy())
        return;
    if (fadeOutSeconds <= 0) {
        Release();
        return;
    }
    // The fade starts from the current level, so stopping halfway through a fade-in doesn't jump
    // to full volume first.
    m_FadeOutFrom = m_Fade;
    m_FadeOutSeconds = fadeOutSeconds;
    m_FadeInSeconds = 0;
}

void SoundAgent::Refresh()
{
    if (m_Output)
        m_Output->setVolume(EffectiveVolume());
}

void SoundAgent::Update(float realElapseSeconds)
{
    if (!IsBusy())
        return;
    if (m_FadeOutSeconds > 0) {
        // Scaled by the starting level so the fade takes the full time from any level: from 0.5
        // over 2 s, a 0.5 s step removes 0.125, reaching 0 after four.
        m_Fade -= m_FadeOutFrom * realElapseSeconds / m_FadeOutSeconds;
        if (m_Fade <= 0) {
            Release();
            return;
        }
    } else if (m_FadeInSeconds > 0 && m_Fade < 1) {
        m_Fade = qMin(1.0f, m_Fade + realElapseSeconds / m_FadeInSeconds);
    }
    Refresh();
    if (m_EndAfterFrame)
        Release();
}

// The player is kept for the next sound, but its source is cleared to let go of the file.
void SoundAgent::Release()
{
    if (m_Player) {
        m_Player->stop();
        m_Player->setSource(QUrl());
    }
    m_SerialId = 0;
    m_AssetName.clear();
    m_Params = PlaySoundParams();
    m_Fade = 1;
    m_FadeInSeconds = 0;
    m_FadeOutSeconds = 0;
    m_EndAfterFrame = false;
}

} // namespace fw
