#pragma once

#include <functional>
#include <vector>

namespace engine {

// A frame-stepped piece of behaviour: the step runs once per frame with the scaled frame time
// and returns true when the routine is finished. A Routine that has not been started yet can be
// copied freely; each copy keeps its own progress.
class Routine
{
  public:
    using Step = std::function<bool(float dt)>;

    Routine() = default;
    Routine(Step step) : m_Step(std::move(step)) {}

    bool IsValid() const { return static_cast<bool>(m_Step); }
    // An empty routine counts as finished.
    bool operator()(float dt) { return !m_Step || m_Step(dt); }

    // Finishes once `seconds` of scaled time have passed; 0 finishes on its first step.
    static Routine Wait(float seconds);
    // Like Wait, but counts real time, so it also runs out while the game is paused.
    static Routine WaitRealtime(float seconds);
    // Runs the routines one after another; the next one takes its first step in the same frame
    // the previous one finishes.
    static Routine Sequence(std::vector<Routine> routines);
    // Runs the action and finishes at once.
    static Routine Call(std::function<void()> action);
    // Finishes on the first step where the condition holds (checked once per frame).
    static Routine Until(std::function<bool()> condition);

  private:
    Step m_Step;
};

} // namespace engine

// Routines are always used with a runner; one include gives both.
#include "engine/RoutineRunner.h"
