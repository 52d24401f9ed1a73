#include "ui/EventListener.h"

#include "core/GameEntry.h"
#include "framework/EventComponent.h"
#include "ui/UGuiForm.h"

namespace ui {

EventListener::EventListener(UGuiForm* host, int eventId, const char* name)
    : m_Host(host), m_EventId(eventId), m_Name(name)
{
    if (m_Host)
        m_Host->m_Listeners.push_back(this);
}

EventListener::~EventListener()
{
    Stop();
    if (m_Host)
        std::erase(m_Host->m_Listeners, this);
}

void EventListener::Start()
{
    if (m_Token || !GameEntry::Event)
        return;
    m_Events = GameEntry::Event;
    m_Token = m_Events->Subscribe(m_EventId, [this](QObject*, const fw::GameEventArgs& args) { Deliver(args); });
}

void EventListener::Stop()
{
    if (m_Token && m_Events)
        m_Events->Unsubscribe(m_EventId, m_Token);
    m_Token = 0;
}

void Raise(std::shared_ptr<fw::GameEventArgs> event)
{
    if (GameEntry::Event && event)
        GameEntry::Event->FireNow(nullptr, std::move(event));
}

} // namespace ui
