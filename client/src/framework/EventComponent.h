#pragma once

#include <QMutex>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/FrameworkComponent.h"
#include "framework/GameEventArgs.h"

namespace engine {
class FrameClock;
}

namespace fw {

using GameEventHandler = std::function<void(QObject* sender, const GameEventArgs& args)>;

// The event bus. Handlers always run on the thread that owns the component (the main thread).
// Fire may be called from any thread; the event is queued and delivered on the next turn of the
// main event loop (or the next frame tick, whichever comes first), in firing order.
// A handler that throws is logged and the remaining handlers still run.
class EventComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit EventComponent(QObject* parent = nullptr);
    ~EventComponent() override;

    QString Name() const override { return QStringLiteral("Event"); }

    // Returns a token (> 0) that identifies this handler for Unsubscribe and Check.
    int Subscribe(int id, GameEventHandler handler);
    // Safe inside a handler, also for the handler being run; an unknown token logs a warning.
    void Unsubscribe(int id, int token);
    bool Check(int id, int token) const;
    int Count(int id) const;

    // Thread-safe; the sender is held weakly and arrives as null if it was destroyed meanwhile.
    void Fire(QObject* sender, std::shared_ptr<GameEventArgs> args);
    // Immediate delivery, main thread only (from another thread it falls back to Fire).
    void FireNow(QObject* sender, std::shared_ptr<GameEventArgs> args);

    int QueuedCount() const;
    // Drains the queue at each tick too, so events raised by frame work land in the next frame.
    void AttachClock(engine::FrameClock* clock);
    void Shutdown() override;

  private:
    struct Handler
    {
        int token;
        GameEventHandler fn;
    };
    struct Queued
    {
        QPointer<QObject> sender;
        std::shared_ptr<GameEventArgs> args;
    };

    void Dispatch(QObject* sender, const GameEventArgs& args);
    void DrainQueue();
    void Compact();

    std::map<int, std::vector<Handler>> m_Handlers;
    int m_NextToken = 1;
    int m_DispatchDepth = 0;
    bool m_NeedsCompact = false;

    mutable QMutex m_QueueMutex;
    std::vector<Queued> m_Queue;
    bool m_DrainPosted = false;
    QMetaObject::Connection m_Tick;
    engine::FrameClock* m_Clock = nullptr;
};

} // namespace fw
