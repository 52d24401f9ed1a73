#pragma once

#include <QQuickItem>
#include <functional>
#include <vector>

#include "engine/Ease.h"
#include "engine/OpacityGroup.h"
#include "engine/Routine.h"

namespace engine {

// Tweens as routines, so they start, stop and pause with their owner's runner and the game speed.
class Tween
{
  public:
    // Reads the start value on the first step, which already applies the progress of dt = 0;
    // each later step adds its dt to the elapsed time. Ends by setting exactly `to`, at once when
    // duration <= 0.
    static Routine Float(std::function<float()> get, std::function<void(float)> set, float to, float duration,
                         Ease ease = Ease::Linear);

    // Steps every routine each frame until all have finished.
    static Routine Parallel(std::vector<Routine> routines);

    // Item tweens finish quietly when the item is destroyed under them.
    static Routine Opacity(QQuickItem* item, float to, float duration, Ease ease = Ease::Linear);
    static Routine X(QQuickItem* item, float to, float duration, Ease ease = Ease::Linear);
    static Routine Y(QQuickItem* item, float to, float duration, Ease ease = Ease::Linear);
    static Routine Fade(OpacityGroup group, float to, float duration, Ease ease = Ease::Linear);

    // The rise-and-fade of a toast line: opacity to 1 and y to `firstY` over `phaseSeconds`,
    // then opacity to 0 and y to `secondY` over `phaseSeconds`, then `onDone`. Positions are
    // absolute local y (Qt's y grows downwards, so "above the origin" is negative).
    static Routine RiseAndFade(QQuickItem* item, float firstY, float secondY, float phaseSeconds,
                               std::function<void()> onDone);
};

} // namespace engine
