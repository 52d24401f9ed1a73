/*
 * Drives fw::EventComponent through small integer events and records what handlers see: the value,
 * the sender, the thread and the order of calls. FireNow on the main thread runs handlers inside
 * the call, while Fire puts the event in a queue that is emptied later, by the Qt event loop or by
 * a step of an attached frame clock. The log history outlives a single test, so the tests that
 * check a logged line clear it just before the call that should write it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <thread>

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/EventComponent.h"

namespace {

class PingEventArgs : public fw::GameEventArgs
{
  public:
    static constexpr int EventId = 1900;
    explicit PingEventArgs(int v = 0) : value(v) {}
    int Id() const override { return EventId; }
    int value;
};

std::shared_ptr<PingEventArgs> Ping(int v)
{
    return std::make_shared<PingEventArgs>(v);
}

int ValueOf(const fw::GameEventArgs& e)
{
    // The cast is unchecked, so a handler may use this only if it was subscribed under
    // PingEventArgs::EventId, where the argument really is a PingEventArgs.
    return static_cast<const PingEventArgs&>(e).value;
}

} // namespace

TEST(Event, SubscribeFireNowUnsubscribe)
{
    fw::EventComponent bus;
    QObject sender;
    std::vector<int> seen;
    QObject* seenSender = nullptr;
    const int a = bus.Subscribe(PingEventArgs::EventId, [&](QObject* s, const fw::GameEventArgs& e) {
        seenSender = s;
        seen.push_back(ValueOf(e));
    });
    // Pushing the negated value lets one vector show both who ran and in what order: firing 3 must
    // give 3, then -3.
    const int b = bus.Subscribe(PingEventArgs::EventId,
                                [&](QObject*, const fw::GameEventArgs& e) { seen.push_back(-ValueOf(e)); });
    EXPECT_NE(a, b);
    EXPECT_TRUE(bus.Check(PingEventArgs::EventId, a));
    EXPECT_FALSE(bus.Check(PingEventArgs::EventId + 1, a));

    bus.FireNow(&sender, Ping(3));
    EXPECT_EQ(seen, (std::vector<int>{3, -3}));
    EXPECT_EQ(seenSender, &sender);

    bus.Unsubscribe(PingEventArgs::EventId, a);
    EXPECT_FALSE(bus.Check(PingEventArgs::EventId, a));
    bus.FireNow(&sender, Ping(4));
    EXPECT_EQ(seen, (std::vector<int>{3, -3, -4}));
    EXPECT_EQ(bus.Count(PingEventArgs::EventId), 1);

    Log::ClearHistory();
    bus.Unsubscribe(PingEventArgs::EventId, a);
    EXPECT_TRUE(Log::LastLines(1).value(0).contains("[WARNING]"));
}

TEST(Event, HandlersMayUnsubscribeAndSubscribeDuringDispatch)
{
    fw::EventComponent bus;
    std::vector<QString> calls;
    // Both ids are captured by reference because Subscribe returns them only after the lambda
    // exists; the handler reads them at dispatch, when they are set.
    int self = 0;
    int other = 0;
    self = bus.Subscribe(PingEventArgs::EventId, [&](QObject*, const fw::GameEventArgs&) {
        calls.push_back("self");
        bus.Unsubscribe(PingEventArgs::EventId, self);
        bus.Unsubscribe(PingEventArgs::EventId, other);
        // Enough new handlers to make the list reallocate under the dispatch.
        for (int i = 0; i < 20; ++i)
            bus.Subscribe(PingEventArgs::EventId, [&](QObject*, const fw::GameEventArgs&) { calls.push_back("late"); });
    });
    other =
        bus.Subscribe(PingEventArgs::EventId, [&](QObject*, const fw::GameEventArgs&) { calls.push_back("other"); });

    bus.FireNow(nullptr, Ping(1));
    EXPECT_EQ(calls, std::vector<QString>{"self"}) << "removed handlers do not run, new ones wait for the next event";
    calls.clear();
    bus.FireNow(nullptr, Ping(2));
    // The 20 calls come from the late handlers alone, one each; a surviving first or second
    // handler would add to the count.
    EXPECT_EQ(calls.size(), 20u);
}

TEST(Event, AThrowingHandlerIsLoggedAndOthersStillRun)
{
    fw::EventComponent bus;
    bool ran = false;
    // The throwing handler is subscribed first, so the second one runs only if dispatch carries on
    // past the exception.
    bus.Subscribe(PingEventArgs::EventId, [](QObject*, const fw::GameEventArgs&) { throw std::runtime_error("boom"); });
    bus.Subscribe(PingEventArgs::EventId, [&](QObject*, const fw::GameEventArgs&) { ran = true; });
    Log::ClearHistory();
    bus.FireNow(nullptr, Ping(1));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Log::LastLines(5).filter("boom").size() == 1);
}

TEST(Event, FireIsQueuedInOrderAndDeliveredOnTheMainThread)
{
    fw::EventComponent bus;
    std::vector<int> seen;
    std::vector<QThread*> threads;
    bus.Subscribe(PingEventArgs::EventId, [&](QObject*, const fw::GameEventArgs& e) {
        seen.push_back(ValueOf(e));
        threads.push_back(QThread::currentThread());
    });

    bus.Fire(nullptr, Ping(1));
    EXPECT_TRUE(seen.empty()) << "Fire never delivers inside the call";

    std::thread worker([&] {
        for (int i = 2; i <= 100; ++i)
            bus.Fire(nullptr, Ping(i));
    });
    // Joining does not run the event loop, so all 100 events are still queued here; the wait below
    // pumps the loop and delivers them.
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), size_t(100), 2000);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i + 1);
    for (QThread* t : threads)
        EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST(Event, QueuedEventsDrainOnTheNextFrameAndKeepSenderWeak)
{
    fw::EventComponent bus;
    bus.AttachClock(engine::FrameClock::Instance());
    int delivered = 0;
    // A non-null marker that is never dereferenced: finding null later proves that the handler ran
    // and was given null.
    QObject* seenSender = reinterpret_cast<QObject*>(1);
    bus.Subscribe(PingEventArgs::EventId, [&](QObject* s, const fw::GameEventArgs&) {
        ++delivered;
        seenSender = s;
    });
    auto* sender = new QObject;
    bus.Fire(sender, Ping(1));
    delete sender;
    // The step empties the queue before the event loop has run, so the later processEvents call
    // must find nothing left to deliver.
    engine::FrameClock::Instance()->StepForTest(0.016f);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(seenSender, nullptr) << "a destroyed sender arrives as null";
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1) << "delivered once, not again by the posted drain";
}

TEST(Event, FireNowFromAnotherThreadFallsBackToTheQueue)
{
    fw::EventComponent bus;
    QThread* deliveredOn = nullptr;
    bus.Subscribe(PingEventArgs::EventId,
                  [&](QObject*, const fw::GameEventArgs&) { deliveredOn = QThread::currentThread(); });
    std::thread worker([&] { bus.FireNow(nullptr, Ping(1)); });
    worker.join();
    // Still null after the join, so the handler ran neither on the worker nor inside FireNow.
    EXPECT_EQ(deliveredOn, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(deliveredOn != nullptr, 2000);
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}
