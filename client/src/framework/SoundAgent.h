#pragma once

#include "framework/PlaySoundParams.h"

#include <QString>
#include <any>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace fw {

class SoundGroup;

// One voice of a sound group. Without an audio device it keeps the same bookkeeping and only logs,
// so priorities, stops and fades behave alike on a silent machine.
class SoundAgent
{
  public:
    SoundAgent(SoundGroup* group, int index);
    ~SoundAgent();
    SoundAgent(const SoundAgent&) = delete;
    SoundAgent& operator=(const SoundAgent&) = delete;

    bool IsBusy() const { return m_SerialId != 0; }
    int SerialId() const { return m_SerialId; }
    QString AssetName() const { return m_AssetName; }
    int Priority() const { return m_Params.priority; }
    bool IsStopping() const { return m_FadeOutSeconds > 0; }
    // Fading in or out, or a silent one-shot about to end: something for the next frame to do.
    bool NeedsFrames() const
    {
        return IsBusy() && (m_FadeOutSeconds > 0 || (m_FadeInSeconds > 0 && m_Fade < 1) || m_EndAfterFrame);
    }
    // Fade factor times the group and per-sound volume, or 0 when muted; what the output is set to.
    float EffectiveVolume() const;
    bool IsSilent() const { return !m_Player; }

    // `filePath` empty or `audible` false plays silently (logged only).
    void Play(int serialId, const QString& assetName, const QString& filePath, const PlaySoundParams& params,
              bool audible);
    void Stop(float fadeOutSeconds);
    void Refresh();
    void Update(float realElapseSeconds);

  private:
    void Release();
    void EnsurePlayer();

    SoundGroup* m_Group;
    int m_Index;
    int m_SerialId = 0;
    QString m_AssetName;
    PlaySoundParams m_Params;
    float m_Fade = 1;
    float m_FadeInSeconds = 0;
    float m_FadeOutSeconds = 0;
    float m_FadeOutFrom = 1;
    bool m_EndAfterFrame = false;
    std::unique_ptr<QMediaPlayer> m_Player;
    std::unique_ptr<QAudioOutput> m_Output;
};

} // namespace fw
