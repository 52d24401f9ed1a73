#pragma once

#include <QMetaObject>
#include <map>
#include <memory>
#include <optional>

#include "engine/FrameClock.h"
#include "engine/Routine.h"

namespace engine {

// Runs routines for one owner (a form, a component, a toast line) on the frame clock.
// Destroying the runner stops its routines, also from inside one of their own steps.
class RoutineRunner
{
  public:
    RoutineRunner();
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Takes the routine's first step at once (dt = 0), so its first effect lands in this frame,
    // then one step per tick until it finishes. Returns the routine's id (> 0) even when it
    // finished in that first step.
    int Start(Routine routine);
    void Stop(int id);
    void StopAll();
    bool IsRunning(int id) const;
    int Count() const;

    // Advances every running routine by one frame; called by the frame clock.
    void StepAll(float dt);

  private:
    struct Entry;

    // Returns false when the runner was destroyed during the step.
    bool StepEntry(const std::shared_ptr<Entry>& entry, float dt);
    void UpdateConnection();

    std::map<int, std::shared_ptr<Entry>> m_Running;
    int m_NextId = 1;
    QMetaObject::Connection m_Tick;
    // Frames are needed while a routine runs, and only then.
    std::optional<FrameClock::Demand> m_Demand;
    std::shared_ptr<bool> m_Alive;
};

} // namespace engine
