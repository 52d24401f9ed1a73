#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/ProcedureComponent.h"

namespace {

QStringList g_Trace;

class First;
class Second;

// Records every hook; changes state when told to, from wherever it is told to.
class Recording : public fw::ProcedureBase
{
  public:
    explicit Recording(QString name) : m_Name(std::move(name)) {}
    void OnInit(fw::ProcedureOwner&) override { g_Trace << m_Name + ".init"; }
    void OnEnter(fw::ProcedureOwner& owner) override
    {
        g_Trace << m_Name + ".enter";
        if (changeInEnter)
            changeInEnter(owner);
    }
    void OnUpdate(fw::ProcedureOwner& owner, float elapse, float) override
    {
        g_Trace << m_Name + ".update";
        if (elapse == 0.0f)
            ++timelessUpdates;
        if (everyUpdate)
            everyUpdate(owner);
        if (changeInUpdate) {
            auto change = changeInUpdate;
            changeInUpdate = nullptr;
            change(owner);
        }
    }
    void OnLeave(fw::ProcedureOwner&, bool isShutdown) override
    {
        g_Trace << m_Name + (isShutdown ? ".leave(shutdown)" : ".leave");
    }
    void OnDestroy(fw::ProcedureOwner&) override { g_Trace << m_Name + ".destroy"; }

    template <class T> void Change(fw::ProcedureOwner& owner) { ChangeState<T>(owner); }

    std::function<void(fw::ProcedureOwner&)> changeInUpdate; // once
    std::function<void(fw::ProcedureOwner&)> everyUpdate;
    std::function<void(fw::ProcedureOwner&)> changeInEnter;
    int timelessUpdates = 0;

  private:
    QString m_Name;
};

class First : public Recording
{
  public:
    First() : Recording("First") {}
};
class Second : public Recording
{
  public:
    Second() : Recording("Second") {}
};

struct Machine
{
    fw::ProcedureComponent component;
    First* first = nullptr;
    Second* second = nullptr;

    Machine()
    {
        g_Trace.clear();
        std::vector<std::unique_ptr<fw::ProcedureBase>> list;
        list.push_back(std::make_unique<First>());
        list.push_back(std::make_unique<Second>());
        EXPECT_TRUE(component.Initialize(std::move(list), typeid(First)));
        first = component.GetProcedure<First>();
        second = component.GetProcedure<Second>();
    }
};

} // namespace

TEST(Procedure, ChangeFromUpdateRunsOnIntoTheNewProcedureInTheSameTurn)
{
    Machine m;
    ASSERT_TRUE(m.component.StartProcedure());
    m.first->changeInUpdate = [&](fw::ProcedureOwner& o) { m.first->Change<Second>(o); };

    // The new procedure's first update comes at once, with no time gone, instead of a frame later.
    m.component.Update(0.1f, 0.1f);
    EXPECT_EQ(m.component.CurrentProcedure(), m.second);
    EXPECT_FLOAT_EQ(m.component.CurrentProcedureTime(), 0.0f);
    EXPECT_EQ(g_Trace, (QStringList{"First.init", "Second.init", "First.enter", "First.update", "First.leave",
                                    "Second.enter", "Second.update"}));
    EXPECT_EQ(m.second->timelessUpdates, 1);

    g_Trace.clear();
    m.component.Update(0.25f, 0.25f);
    EXPECT_EQ(g_Trace, QStringList{"Second.update"});
    EXPECT_FLOAT_EQ(m.component.CurrentProcedureTime(), 0.25f);

    g_Trace.clear();
    m.component.Shutdown();
    EXPECT_EQ(g_Trace, (QStringList{"Second.leave(shutdown)", "First.destroy", "Second.destroy"}));
    EXPECT_EQ(m.component.CurrentProcedure(), nullptr);
}

TEST(Procedure, ChangeOutsideTheCurrentUpdateIsRefused)
{
    Machine m;
    // From OnEnter (the machine is starting), from outside any hook, and from a procedure that is
    // not the current one while the current one updates.
    m.first->changeInEnter = [&](fw::ProcedureOwner& o) { m.first->Change<Second>(o); };
    ASSERT_TRUE(m.component.StartProcedure());
    m.first->changeInEnter = nullptr;
    m.first->Change<Second>(m.component.Owner());
    m.first->changeInUpdate = [&](fw::ProcedureOwner& o) { m.second->Change<Second>(o); };

    Log::ClearHistory();
    m.component.Update(0.1f, 0.1f);
    m.component.Update(0.1f, 0.1f);
    EXPECT_EQ(m.component.CurrentProcedure(), m.first);
    EXPECT_FALSE(g_Trace.contains("Second.enter"));
    EXPECT_TRUE(Log::LastLines(5).filter("can only change state from its own update").size() >= 1);
}

TEST(Procedure, ProceduresThatNeverSettleYieldAfterOneLapPerFrame)
{
    Machine m;
    ASSERT_TRUE(m.component.StartProcedure());
    m.component.AttachClock(engine::FrameClock::Instance());
    // A ping-pong of changes for ever: each frame runs one lap of the machine and returns.
    m.first->everyUpdate = [&](fw::ProcedureOwner& o) { m.first->Change<Second>(o); };
    m.second->everyUpdate = [&](fw::ProcedureOwner& o) { m.second->Change<First>(o); };

    for (int frame = 0; frame < 3; ++frame) {
        g_Trace.clear();
        engine::FrameClock::Instance()->StepForTest(0.016f);
        EXPECT_EQ(g_Trace.filter(".update").size(), 2) << "frame " << frame;
        EXPECT_EQ(m.component.CurrentProcedure(), m.first);
    }
    // A procedure that shuts the machine down on entering ends the lap there.
    m.second->changeInEnter = [&](fw::ProcedureOwner&) { m.component.Shutdown(); };
    engine::FrameClock::Instance()->StepForTest(0.016f);
    EXPECT_EQ(m.component.CurrentProcedure(), nullptr);
    g_Trace.clear();
    engine::FrameClock::Instance()->StepForTest(0.016f);
    EXPECT_TRUE(g_Trace.isEmpty());
}

// Pumps the event loop until `done` or a second passes; the clock's own ticks may come meanwhile.
template <class Pred> bool PumpUntil(Pred done)
{
    QDeadlineTimer deadline(1000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

TEST(Procedure, AWaitEndedOutsideTheMachineIsSeenOnTheClocksNextTurn)
{
    engine::FrameClock* clock = engine::FrameClock::Instance();
    {
        // Frames stepped by hand stay the only updates: no turn while the clock is stopped.
        Machine m;
        m.component.AttachClock(clock);
        ASSERT_TRUE(m.component.StartProcedure());
        m.component.RequestUpdate();
        QCoreApplication::processEvents();
        EXPECT_EQ(m.first->timelessUpdates, 0);
    }

    Machine m;
    m.component.AttachClock(clock);
    clock->Start();
    // The entry procedure's first update does not wait for the first frame.
    ASSERT_TRUE(m.component.StartProcedure());
    EXPECT_TRUE(PumpUntil([&] { return m.first->timelessUpdates >= 1; }));

    // Something the procedure waits for arrives from outside (a callback, a tap): it asks for a
    // turn and moves on in it, and a turn asked for twice runs once.
    bool arrived = false;
    m.first->everyUpdate = [&](fw::ProcedureOwner& o) {
        if (arrived)
            m.first->Change<Second>(o);
    };
    const int before = m.first->timelessUpdates;
    arrived = true;
    m.component.RequestUpdate();
    m.component.RequestUpdate();
    EXPECT_TRUE(PumpUntil([&] { return m.component.CurrentProcedure() == m.second; }));
    EXPECT_GE(m.first->timelessUpdates, before + 1);
    EXPECT_EQ(m.second->timelessUpdates, 1) << "entered and run on in the same turn";
    clock->Stop();
    m.component.Shutdown();
}

TEST(Procedure, DataStoreIsTypedAndSurvivesChanges)
{
    Machine m;
    ASSERT_TRUE(m.component.StartProcedure());
    fw::ProcedureOwner& owner = m.component.Owner();

    owner.SetData("NextSceneId", 2);
    owner.SetData<qint64>("UpdateResourceTotalCompressedLength", 5'000'000'000LL);
    owner.SetData("Name", "literal");
    m.first->changeInUpdate = [&](fw::ProcedureOwner& o) { m.first->Change<Second>(o); };
    m.component.Update(0.1f, 0.1f);

    EXPECT_EQ(owner.GetData<int>("NextSceneId"), 2);
    EXPECT_EQ(owner.GetData<qint64>("UpdateResourceTotalCompressedLength"), 5'000'000'000LL);
    EXPECT_EQ(owner.GetData<QString>("Name"), QString("literal"));

    Log::ClearHistory();
    EXPECT_EQ(owner.GetData<qint64>("NextSceneId"), 0) << "an int is not read as qint64";
    EXPECT_TRUE(Log::LastLines(1).value(0).contains("[ERROR]"));
    EXPECT_EQ(owner.GetData<QString>("Missing"), QString());

    owner.SetData("NextSceneId", 4);
    EXPECT_EQ(owner.GetData<int>("NextSceneId"), 4);
    EXPECT_TRUE(owner.RemoveData("NextSceneId"));
    EXPECT_FALSE(owner.HasData("NextSceneId"));
    EXPECT_FALSE(owner.RemoveData("NextSceneId"));
}

TEST(Procedure, InitializeRejectsDuplicatesAndUnknownEntry)
{
    fw::ProcedureComponent component;
    std::vector<std::unique_ptr<fw::ProcedureBase>> list;
    list.push_back(std::make_unique<First>());
    list.push_back(std::make_unique<First>());
    EXPECT_FALSE(component.Initialize(std::move(list)));
    component.SetEntry<Second>();
    EXPECT_FALSE(component.StartProcedure());
    component.SetEntry<First>();
    EXPECT_TRUE(component.StartProcedure());
    EXPECT_NE(component.GetProcedure<First>(), nullptr);
    EXPECT_EQ(component.GetProcedure<Second>(), nullptr);
}
