#pragma once

#include "framework/GameEventArgs.h"
#include "ui/Dispatch.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

class UGuiForm;

namespace fw {
class EventComponent;
}

namespace ui {

// One event of the bus that a screen listens to, declared as a member beside its elements:
//
//   ui::On<OrdersChangedEventArgs> ordersChanged{this, ZISHI_EVENT(StockDetailForm, OnOrdersChanged)};
//
// A form listens from its opening to its closing, a panel or tab from its attaching on, so an event
// raised while a form is closed never reaches it. The handler runs through the dispatch under its
// name: a failure is logged and the screen goes on.
class EventListener
{
  public:
    EventListener(UGuiForm* host, int eventId, const char* name);
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;
    virtual ~EventListener();

    // Called by the host as it opens and closes; both may be called more than once.
    void Start();
    void Stop();
    bool IsListening() const { return m_Token != 0; }

  protected:
    virtual void Deliver(const fw::GameEventArgs& args) = 0;
    const char* Name() const { return m_Name; }

  private:
    friend class ::UGuiForm;
    UGuiForm* m_Host;
    int m_EventId;
    const char* m_Name;
    QPointer<fw::EventComponent> m_Events;
    int m_Token = 0;
};

// A listener of the events of type E (which names its `EventId`): a handler that takes the event by
// reference and returns nothing, or a coroutine that takes its own copy.
template <class E> class On : public EventListener
{
  public:
    template <class Host>
    On(Host* host, void (Host::*method)(const E&), const char* name) : EventListener(host, E::EventId, name)
    {
        m_Run = [host, method](const E& event) { (host->*method)(event); };
    }
    template <class Host>
    On(Host* host, QCoro::Task<> (Host::*method)(E), const char* name) : EventListener(host, E::EventId, name)
    {
        m_Start = [host, method](E event) { return (host->*method)(std::move(event)); };
    }

  private:
    void Deliver(const fw::GameEventArgs& args) override
    {
        const auto* event = dynamic_cast<const E*>(&args);
        if (!event)
            return;
        if (m_Run)
            Dispatch::Run(Name(), [this, event] { m_Run(*event); });
        else
            Dispatch::Start(Name(), [start = m_Start, copy = *event] { return start(copy); });
    }

    std::function<void(const E&)> m_Run;
    std::function<QCoro::Task<>(E)> m_Start;
};

// Puts `event` on the bus at once: every screen that listens has handled it when this returns.
void Raise(std::shared_ptr<fw::GameEventArgs> event);
template <class E, class... Args> void Raise(Args&&... args)
{
    Raise(std::make_shared<E>(std::forward<Args>(args)...));
}

} // namespace ui

#define ZISHI_EVENT(Host, Method) &Host::Method, #Host "." #Method
