#include "framework/SoundGroup.h"

namespace fw {

SoundGroup::SoundGroup(const QString& name, int agentCount, QObject* parent) : QObject(parent), m_Name(name)
{
    for (int i = 0; i < agentCount; ++i)
        m_Agents.push_back(std::make_unique<SoundAgent>(this, i));
}

SoundGroup::~SoundGroup() = default;

void SoundGroup::SetMute(bool mute)
{
    m_Mute = mute;
    for (auto& agent : m_Agents)
        agent->Refresh();
}

void SoundGroup::SetVolume(float volume)
{
    m_Volume = qBound(0.0f, volume, 1.0f);
    for (auto& agent : m_Agents)
        agent->Refresh();
}

SoundAgent* SoundGroup::PickAgent(int priority)
{
    SoundAgent* lowest = nullptr;
    for (auto& agent : m_Agents) {
        if (!agent->IsBusy())
            return agent.get();
        // The strict comparison keeps the first agent among equals: with all busy at priorities 3,
        // 1, 1, a request at 1 gets the second agent, or null when same-priority replacement is
        // avoided.
        if (!lowest || agent->Priority() < lowest->Priority())
            lowest = agent.get();
    }
    if (!lowest)
        return nullptr;
    if (lowest->Priority() < priority || (lowest->Priority() == priority && !m_AvoidBeingReplacedBySamePriority))
        return lowest;
    return nullptr;
}

SoundAgent* SoundGroup::FindAgent(int serialId) const
{
    // Idle agents are passed over, whatever id they hold.
    for (const auto& agent : m_Agents)
        if (agent->IsBusy() && agent->SerialId() == serialId)
            return agent.get();
    return nullptr;
}

int SoundGroup::PlayingCount() const
{
    int count = 0;
    for (const auto& agent : m_Agents)
        count += agent->IsBusy() ? 1 : 0;
    return count;
}

void SoundGroup::StopAll(float fadeOutSeconds)
{
    for (auto& agent : m_Agents)
        agent->Stop(fadeOutSeconds);
}

void SoundGroup::Update(float realElapseSeconds)
{
    for (auto& agent : m_Agents)
        agent->Update(realElapseSeconds);
}

bool SoundGroup::NeedsFrames() const
{
    for (const auto& agent : m_Agents)
        if (agent->NeedsFrames())
            return true;
    return false;
}

} // namespace fw
