#pragma once

#include "framework/SoundAgent.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace fw {

// A named set of agents sharing mute and volume ("Music", "Sound", "UISound").
class SoundGroup : public QObject
{
    Q_OBJECT
  public:
    SoundGroup(const QString& name, int agentCount, QObject* parent = nullptr);
    ~SoundGroup() override;

    QString Name() const { return m_Name; }
    int SoundAgentCount() const { return int(m_Agents.size()); }

    bool Mute() const { return m_Mute; }
    void SetMute(bool mute);
    float Volume() const { return m_Volume; }
    // Clamped to 0..1.
    void SetVolume(float volume);
    // When set, a full group refuses a new sound of the same priority instead of dropping the oldest.
    bool AvoidBeingReplacedBySamePriority() const { return m_AvoidBeingReplacedBySamePriority; }
    void SetAvoidBeingReplacedBySamePriority(bool avoid) { m_AvoidBeingReplacedBySamePriority = avoid; }

    // A free agent, else the busy one of lowest priority that `priority` may replace, else null.
    SoundAgent* PickAgent(int priority);
    SoundAgent* FindAgent(int serialId) const;
    const std::vector<std::unique_ptr<SoundAgent>>& Agents() const { return m_Agents; }
    int PlayingCount() const;

    void StopAll(float fadeOutSeconds);
    void Update(float realElapseSeconds);
    bool NeedsFrames() const;

  private:
    QString m_Name;
    bool m_Mute = false;
    float m_Volume = 1;
    bool m_AvoidBeingReplacedBySamePriority = false;
    std::vector<std::unique_ptr<SoundAgent>> m_Agents;
};

} // namespace fw
