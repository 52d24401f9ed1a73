/*
 * Steps routines frame by frame and checks when each one runs, ends, or is stopped, including
 * stops made from inside a running step. Time comes from the process-wide FrameClock: each
 * StepForTest call emits a Tick, and a live RoutineRunner answers it by stepping its routines in
 * the order they were started. Start itself already runs the first step with dt 0, so step counts
 * are one ahead of the ticks. The clock is shared by all tests, so a test that changes the time
 * scale sets it back to 1 before it ends.
 */
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "engine/Routine.h"

using engine::FrameClock;
using engine::Routine;
using engine::RoutineRunner;

namespace {

// Advances the shared clock by one frame of unscaled time. Runners see the value multiplied by the
// current time scale.
void Step(float seconds = 0.1f)
{
    FrameClock::Instance()->StepForTest(seconds);
}

// A routine that records each dt it is stepped with and finishes after `steps` steps.
Routine Recording(std::vector<float>& dts, int steps)
{
    // The vector's size doubles as the step counter, so it must start empty: with `steps` = 3 the
    // third push returns true and ends the routine. It is held by reference and must live as long
    // as the routine can still be stepped.
    return Routine([&dts, steps](float dt) {
        dts.push_back(dt);
        return static_cast<int>(dts.size()) >= steps;
    });
}

} // namespace

TEST(FrameClock, TimeScaleZeroPausesScaledTimeOnly)
{
    FrameClock* clock = FrameClock::Instance();
    std::vector<std::pair<float, float>> ticks;
    // The lambda holds `ticks` by reference and has no context object to end the connection, so it
    // must be disconnected before the vector goes out of scope.
    auto connection =
        QObject::connect(clock, &FrameClock::Tick, [&](float elapse, float real) { ticks.emplace_back(elapse, real); });
    // Other tests advance the same clock, so only the difference in frame count means anything
    // here.
    const quint64 frames = clock->FrameCount();

    // Scaled time is the step times the scale: 0.25 * 0 = 0, then 0.25 * 2 = 0.5. The unscaled
    // value stays 0.25, and a paused frame still counts as a frame.
    clock->SetTimeScale(0.0f);
    clock->StepForTest(0.25f);
    EXPECT_EQ(clock->DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(clock->UnscaledDeltaTime(), 0.25f);
    clock->SetTimeScale(2.0f);
    clock->StepForTest(0.25f);
    EXPECT_FLOAT_EQ(clock->DeltaTime(), 0.5f);
    clock->SetTimeScale(1.0f);
    QObject::disconnect(connection);

    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].first, 0.0f);
    EXPECT_FLOAT_EQ(ticks[0].second, 0.25f);
    EXPECT_FLOAT_EQ(ticks[1].first, 0.5f);
    EXPECT_EQ(clock->FrameCount(), frames + 2);
    EXPECT_GE(clock->RealTimeSinceStartup(), 0.0);

    // Scaled waits stand still while paused.
    RoutineRunner runner;
    // At scale 0 a full second adds nothing to the 0.1 s wait. Once the scale is back at 1, a
    // single 0.1 s step completes it.
    clock->SetTimeScale(0.0f);
    const int id = runner.Start(Routine::Wait(0.1f));
    Step(1.0f);
    EXPECT_TRUE(runner.IsRunning(id));
    clock->SetTimeScale(1.0f);
    Step(0.1f);
    EXPECT_FALSE(runner.IsRunning(id));
}

TEST(FrameClock, HandlersMayConnectAndDisconnectDuringATick)
{
    FrameClock* clock = FrameClock::Instance();
    QStringList calls;
    QMetaObject::Connection second;
    QMetaObject::Connection late;
    // Runs before `second`, so cutting that connection here keeps it from being called even in the
    // current tick. A connection made during an emission is first called by the next one, which is
    // why "late" is absent after the first Step. The check on `late` keeps a second copy from
    // being connected on later ticks.
    auto first = QObject::connect(clock, &FrameClock::Tick, [&](float, float) {
        calls << "first";
        QObject::disconnect(second);
        if (!late)
            late = QObject::connect(clock, &FrameClock::Tick, [&](float, float) { calls << "late"; });
    });
    second = QObject::connect(clock, &FrameClock::Tick, [&](float, float) { calls << "second"; });

    Step();
    EXPECT_EQ(calls, QStringList{"first"});
    calls.clear();
    Step();
    EXPECT_EQ(calls, (QStringList{"first", "late"}));
    QObject::disconnect(first);
    QObject::disconnect(late);
}

TEST(RoutineRunner, FirstStepRunsInsideStartThenOnePerTick)
{
    RoutineRunner runner;
    std::vector<float> dts;
    // Three steps are needed: one inside Start with dt 0, then the two ticks with 0.1 and 0.2.
    const int id = runner.Start(Recording(dts, 3));
    ASSERT_EQ(dts.size(), 1u);
    EXPECT_EQ(dts[0], 0.0f);
    EXPECT_TRUE(runner.IsRunning(id));

    Step(0.1f);
    Step(0.2f);
    ASSERT_EQ(dts.size(), 3u);
    EXPECT_FLOAT_EQ(dts[1], 0.1f);
    EXPECT_FLOAT_EQ(dts[2], 0.2f);
    EXPECT_FALSE(runner.IsRunning(id));
    EXPECT_EQ(runner.Count(), 0);
    // One more tick shows that a finished routine is no longer stepped.
    Step();
    EXPECT_EQ(dts.size(), 3u);

    // A routine done in its first step still gets an id and never runs again.
    int calls = 0;
    const int once = runner.Start(Routine::Call([&] { ++calls; }));
    EXPECT_GT(once, id);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(runner.IsRunning(once));
}

TEST(RoutineRunner, StoppingFromInsideAStep)
{
    RoutineRunner runner;
    int selfSteps = 0;
    int selfId = 0;
    // `selfId` is captured by reference because Start returns the id only after the first step has
    // run. That step still sees 0, so the routine waits for its second step to stop itself.
    // Returning false shows that Stop, not the return value, ends it.
    selfId = runner.Start(Routine([&](float) {
        if (++selfSteps == 2)
            runner.Stop(selfId);
        return false;
    }));
    std::vector<float> other;
    const int otherId = runner.Start(Recording(other, 100));
    Step();
    Step();
    EXPECT_EQ(selfSteps, 2);
    EXPECT_FALSE(runner.IsRunning(selfId));
    EXPECT_TRUE(runner.IsRunning(otherId));

    // StopAll from a routine's own step also skips the routines after it in this frame.
    int stopperSteps = 0;
    runner.Start(Routine([&](float) {
        if (++stopperSteps == 2)
            runner.StopAll();
        return false;
    }));
    std::vector<float> later;
    runner.Start(Recording(later, 100));
    // `other` holds 3 entries here: one from Start and two from the ticks above. The next frame
    // steps `other` first (4 entries), then the stopper clears the runner before `later` gets its
    // turn.
    const size_t otherBefore = other.size();
    Step();
    EXPECT_EQ(runner.Count(), 0);
    EXPECT_EQ(later.size(), 1u);              // only its first step, inside Start
    EXPECT_EQ(other.size(), otherBefore + 1); // started before the stopper, so it ran this frame
    Step();
    EXPECT_EQ(stopperSteps, 2);
    EXPECT_EQ(other.size(), otherBefore + 1);
}

TEST(RoutineRunner, RunnerDestroyedByItsOwnRoutine)
{
    auto runner = std::make_unique<RoutineRunner>();
    std::vector<float> after;
    // The wait ends in the first tick and the Call runs in that same step, so the runner is
    // destroyed while it is still walking through its routines. It must not touch its own state
    // afterwards, and `after` keeps only the entry made inside Start.
    runner->Start(Routine::Sequence({Routine::Wait(0.1f), Routine::Call([&] { runner.reset(); })}));
    runner->Start(Recording(after, 100));
    Step(0.1f);
    EXPECT_EQ(runner, nullptr);
    Step(0.1f);
    EXPECT_EQ(after.size(), 1u);
}

TEST(RoutineRunner, RoutinesStartedDuringAStepWaitForTheNextTick)
{
    RoutineRunner runner;
    std::vector<float> inner;
    // The nested Start runs the inner routine's first step at once with dt 0, but the tick in
    // progress must not step it again. Hence 1 entry after this frame and 2 after the next.
    runner.Start(Routine::Sequence({Routine::Wait(0.1f), Routine::Call([&] { runner.Start(Recording(inner, 10)); })}));
    Step(0.1f);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0], 0.0f);
    Step(0.1f);
    EXPECT_EQ(inner.size(), 2u);
}

TEST(RoutineRunner, ThrowingStepIsLoggedAndStopped)
{
    // The log history is shared, so it is emptied to make sure the last line read below comes from
    // this test.
    Log::ClearHistory();
    RoutineRunner runner;
    int steps = 0;
    // Throws on the second step, so the exception is raised during a tick and not inside Start.
    const int id = runner.Start(Routine([&](float) -> bool {
        if (++steps == 2)
            throw std::runtime_error("Stock.getStock failed");
        return false;
    }));
    std::vector<float> other;
    runner.Start(Recording(other, 100));
    Step();
    EXPECT_FALSE(runner.IsRunning(id));
    // The routine started after the throwing one still gets its step in the same frame: one entry
    // from Start, one from the tick.
    EXPECT_EQ(other.size(), 2u);
    const QStringList lines = Log::LastLines(1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("[ERROR]"));
    EXPECT_TRUE(lines[0].contains("Stock.getStock failed"));
}

TEST(RoutineRunner, DestroyingTheRunnerStopsItsRoutines)
{
    std::vector<float> dts;
    {
        // The inner scope ends the runner before the tick, while `dts` lives on to show that
        // nothing more was recorded.
        RoutineRunner runner;
        runner.Start(Recording(dts, 100));
    }
    Step();
    EXPECT_EQ(dts.size(), 1u);
}

TEST(Routine, SequenceStartsTheNextInTheSameFrame)
{
    RoutineRunner runner;
    QStringList events;
    std::vector<float> tail;
    // Start runs the first Call and begins the wait, two 0.1 s ticks use up the 0.2 s, and the
    // third tick gives the recorder its second and last step.
    const int id = runner.Start(Routine::Sequence({
        Routine::Call([&] { events << "a"; }),
        Routine::Wait(0.2f),
        Routine::Call([&] { events << "b"; }),
        Recording(tail, 2),
    }));
    EXPECT_EQ(events, QStringList{"a"});
    Step(0.1f);
    EXPECT_EQ(events, QStringList{"a"});
    Step(0.1f);
    // The wait ran out this frame: "b" and the tail's first step (dt 0) happen in it too.
    EXPECT_EQ(events, (QStringList{"a", "b"}));
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0], 0.0f);
    Step(0.1f);
    EXPECT_FALSE(runner.IsRunning(id));
}

TEST(Routine, WaitUntilAndRealtimeWait)
{
    RoutineRunner runner;
    // A zero wait is over in its first step, so the id returned by Start is already not running.
    EXPECT_FALSE(runner.IsRunning(runner.Start(Routine::Wait(0.0f))));

    bool ready = false;
    // The predicate is asked again on each step, so setting `ready` has no effect until the next
    // tick.
    const int until = runner.Start(Routine::Until([&] { return ready; }));
    Step();
    EXPECT_TRUE(runner.IsRunning(until));
    ready = true;
    Step();
    EXPECT_FALSE(runner.IsRunning(until));

    // Real-time waits count the wall clock, not the (possibly paused) frame time.
    FrameClock::Instance()->SetTimeScale(0.0f);
    const int real = runner.Start(Routine::WaitRealtime(0.0f));
    FrameClock::Instance()->SetTimeScale(1.0f);
    EXPECT_FALSE(runner.IsRunning(real));
    const int longWait = runner.Start(Routine::WaitRealtime(3600.0f));
    // Moves frame time by 10 s while hardly any wall-clock time passes, so the hour-long wait is
    // still pending.
    Step(10.0f);
    EXPECT_TRUE(runner.IsRunning(longWait));
}
