/*
 * Delivers events by integer id to subscribed handlers. Fire puts an event in a mutex-guarded
 * queue; DrainQueue, run by a posted call or a clock tick, takes the whole queue and passes each
 * event to Dispatch, which FireNow reaches directly on the owning thread. The handler lists have
 * no lock and belong to that thread. While a dispatch runs, removal only empties entries, and
 * Compact deletes them once the outermost dispatch has returned.
 */
#include "framework/EventComponent.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>
#include <typeinfo>

#include "engine/FrameClock.h"
#include "engine/Log.h"

namespace fw {

EventComponent::EventComponent(QObject* parent) : FrameworkComponent(parent) {}

EventComponent::~EventComponent()
{
    QObject::disconnect(m_Tick);
}

int EventComponent::Subscribe(int id, GameEventHandler handler)
{
    if (!handler) {
        Log::Error(QStringLiteral("Event handler is invalid."));
        return 0;
    }
    const int token = m_NextToken++;
    m_Handlers[id].push_back(Handler{token, std::move(handler)});
    return token;
}

void EventComponent::Unsubscribe(int id, int token)
{
    auto it = m_Handlers.find(id);
    if (it != m_Handlers.end()) {
        for (Handler& h : it->second) {
            // An entry already emptied does not match, so unsubscribing twice ends in the warning
            // below.
            if (h.token == token && h.fn) {
                // Emptied rather than erased: a dispatch may be iterating this very list.
                h.fn = nullptr;
                m_NeedsCompact = true;
                if (m_DispatchDepth == 0)
                    Compact();
                return;
            }
        }
    }
    Log::Warning(QStringLiteral("Event handler %1 for event id '%2' is not subscribed.").arg(token).arg(id));
}

bool EventComponent::Check(int id, int token) const
{
    const auto it = m_Handlers.find(id);
    if (it == m_Handlers.end())
        return false;
    for (const Handler& h : it->second)
        if (h.token == token && h.fn)
            return true;
    return false;
}

int EventComponent::Count(int id) const
{
    const auto it = m_Handlers.find(id);
    if (it == m_Handlers.end())
        return 0;
    int n = 0;
    for (const Handler& h : it->second)
        n += h.fn ? 1 : 0;
    return n;
}

void EventComponent::Fire(QObject* sender, std::shared_ptr<GameEventArgs> args)
{
    if (!args) {
        Log::Error(QStringLiteral("Event args is invalid."));
        return;
    }
    bool post = false;
    {
        QMutexLocker lock(&m_QueueMutex);
        m_Queue.push_back(Queued{QPointer<QObject>(sender), std::move(args)});
        // One posted drain serves the whole queue: of three calls to Fire before a drain, the
        // first posts and the other two just add their event.
        post = !m_DrainPosted;
        m_DrainPosted = true;
    }
    if (post)
        QMetaObject::invokeMethod(this, &EventComponent::DrainQueue, Qt::QueuedConnection);
}

void EventComponent::FireNow(QObject* sender, std::shared_ptr<GameEventArgs> args)
{
    if (!args) {
        Log::Error(QStringLiteral("Event args is invalid."));
        return;
    }
    if (QThread::currentThread() != thread()) {
        Log::Error(
            QStringLiteral("FireNow of event id '%1' off the main thread; the event is queued.").arg(args->Id()));
        Fire(sender, std::move(args));
        return;
    }
    Dispatch(sender, *args);
}

int EventComponent::QueuedCount() const
{
    QMutexLocker lock(&m_QueueMutex);
    return static_cast<int>(m_Queue.size());
}

void EventComponent::AttachClock(engine::FrameClock* clock)
{
    // Dropping the old connection first keeps a replaced clock from draining the queue as well; a
    // null clock leaves only the posted drains.
    QObject::disconnect(m_Tick);
    m_Clock = clock;
    if (clock)
        m_Tick = connect(clock, &engine::FrameClock::Tick, this, [this] { DrainQueue(); });
}

void EventComponent::Shutdown()
{
    QObject::disconnect(m_Tick);
    m_Clock = nullptr;
    {
        QMutexLocker lock(&m_QueueMutex);
        m_Queue.clear();
    }
    // Shutdown may be called by a handler, so the lists keep their length until the running
    // dispatch is over.
    for (auto& [id, handlers] : m_Handlers)
        for (Handler& h : handlers)
            h.fn = nullptr;
    m_NeedsCompact = true;
    if (m_DispatchDepth == 0)
        Compact();
}

void EventComponent::DrainQueue()
{
    std::vector<Queued> batch;
    {
        QMutexLocker lock(&m_QueueMutex);
        // Handlers run after the lock is released, so they can call Fire without deadlocking on
        // this non-recursive mutex. Clearing the flag under the same lock lets such a Fire post
        // the next drain.
        batch.swap(m_Queue);
        m_DrainPosted = false;
    }
    // Events fired by these handlers go to the next batch, so one busy event cannot starve the frame.
    for (const Queued& q : batch)
        Dispatch(q.sender.data(), *q.args);
    // Whoever waited for these (a procedure, mostly) can act on them in a turn of its own instead
    // of at the next frame.
    if (!batch.empty() && m_Clock)
        m_Clock->RequestTurn();
}

void EventComponent::Dispatch(QObject* sender, const GameEventArgs& args)
{
    const int id = args.Id();
    auto it = m_Handlers.find(id);
    if (it == m_Handlers.end())
        return;
    // A depth rather than a flag, since a handler may call FireNow and nest another dispatch.
    ++m_DispatchDepth;
    // Handlers subscribed during this dispatch first see the next event.
    const size_t count = it->second.size();
    for (size_t i = 0; i < count; ++i) {
        // Re-read each time: a handler may subscribe to this id and reallocate the list.
        GameEventHandler fn = m_Handlers[id][i].fn;
        if (!fn)
            continue;
        try {
            // `fn` is a copy, so a handler that unsubscribes itself does not destroy the callable
            // it is running in.
            fn(sender, args);
        } catch (const std::exception& e) {
            Log::Error(
                QStringLiteral("Event handler for event id '%1' failed: %2").arg(id).arg(QString::fromUtf8(e.what())));
        } catch (...) {
            Log::Error(QStringLiteral("Event handler for event id '%1' failed with an unknown exception.").arg(id));
        }
    }
    if (--m_DispatchDepth == 0 && m_NeedsCompact)
        Compact();
}

// Must run only at dispatch depth 0: erasing shifts the entries and would break the index and
// count a running Dispatch holds.
void EventComponent::Compact()
{
    for (auto it = m_Handlers.begin(); it != m_Handlers.end();) {
        auto& handlers = it->second;
        std::erase_if(handlers, [](const Handler& h) { return !h.fn; });
        it = handlers.empty() ? m_Handlers.erase(it) : std::next(it);
    }
    m_NeedsCompact = false;
}

} // namespace fw
