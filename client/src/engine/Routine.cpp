/*
 * Builds the stock routines as closures that carry their own progress in captured variables. Each
 * returns true once finished, and Sequence nests others by stepping them itself.
 */
#include "engine/Routine.h"

#include "engine/FrameClock.h"

namespace engine {

Routine Routine::Wait(float seconds)
{
    return Routine([seconds, elapsed = 0.0f](float dt) mutable {
        elapsed += dt;
        return elapsed >= seconds;
    });
}

Routine Routine::WaitRealtime(float seconds)
{
    return Routine([seconds, start = -1.0](float) mutable {
        const double now = FrameClock::Instance()->RealTimeSinceStartup();
        // The clock starts at the first step, not when the routine is created, so time spent
        // queued in a Sequence does not count; the negative start marks "not started".
        if (start < 0.0)
            start = now;
        return now - start >= seconds;
    });
}

Routine Routine::Sequence(std::vector<Routine> routines)
{
    return Routine([routines = std::move(routines), index = size_t{0}](float dt) mutable {
        while (index < routines.size()) {
            if (!routines[index](dt))
                return false;
            // Overshoot is not carried over: a Wait(1) that ends at 1.1 hands the next routine 0,
            // not 0.1.
            ++index;
            // The next routine starts in this same frame, as if it had just been started.
            dt = 0.0f;
        }
        return true;
    });
}

Routine Routine::Call(std::function<void()> action)
{
    return Routine([action = std::move(action)](float) {
        if (action)
            action();
        return true;
    });
}

Routine Routine::Until(std::function<bool()> condition)
{
    return Routine([condition = std::move(condition)](float) { return !condition || condition(); });
}

} // namespace engine
