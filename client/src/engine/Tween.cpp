/*
 * Builds routines whose step function takes a frame time and returns true once finished. Float is
 * the base: the item tweens and Fade supply it with a getter and a setter, and the item versions
 * add a weak pointer check around it. Progress lives inside the step closures, so no separate
 * tween object has to be kept. Parallel and RiseAndFade combine such routines into larger ones.
 */
#include "engine/Tween.h"

#include <QPointer>
#include <optional>

namespace engine {

Routine Tween::Float(std::function<float()> get, std::function<void(float)> set, float to, float duration, Ease ease)
{
    return Routine([get = std::move(get), set = std::move(set), to, duration, ease, start = std::optional<float>(),
                    elapsed = 0.0f](float dt) mutable {
        // Read on the first step rather than at creation, so a tween queued behind others starts
        // from the value they left.
        if (!start)
            start = get ? get() : to;
        elapsed += dt;
        if (duration <= 0.0f || elapsed >= duration) {
            if (set)
                set(to);
            return true;
        }
        const float k = Evaluate(ease, elapsed / duration);
        // From 10 to 20 with k at 0.25 this sets 12.5.
        if (set)
            set(*start + (to - *start) * k);
        return false;
    });
}

// An empty list finishes on its first step.
Routine Tween::Parallel(std::vector<Routine> routines)
{
    return Routine([routines = std::move(routines), done = std::vector<bool>()](float dt) mutable {
        // Sizes the flags on the first step; later calls change nothing, so finished routines stay
        // marked.
        done.resize(routines.size(), false);
        bool all = true;
        for (size_t i = 0; i < routines.size(); ++i) {
            // A finished routine is not stepped again, while the others keep running.
            if (!done[i])
                done[i] = routines[i](dt);
            all = all && done[i];
        }
        return all;
    });
}

namespace {

// An item property tween that stops touching the item once it is gone.
Routine ItemTween(QQuickItem* item, qreal (QQuickItem::*getter)() const, void (QQuickItem::*setter)(qreal), float to,
                  float duration, Ease ease)
{
    QPointer<QQuickItem> guard(item);
    Routine tween =
        Tween::Float([guard, getter]() { return guard ? static_cast<float>((guard.data()->*getter)()) : 0.0f; },
                     [guard, setter](float v) {
                         if (guard)
                             (guard.data()->*setter)(v);
                     },
                     to, duration, ease);
    // Ends the routine once the item is gone instead of running out the duration; a null item ends
    // it on the first step.
    return Routine([guard, tween](float dt) mutable { return !guard || tween(dt); });
}

} // namespace

Routine Tween::Opacity(QQuickItem* item, float to, float duration, Ease ease)
{
    return ItemTween(item, &QQuickItem::opacity, &QQuickItem::setOpacity, to, duration, ease);
}

Routine Tween::X(QQuickItem* item, float to, float duration, Ease ease)
{
    return ItemTween(item, &QQuickItem::x, &QQuickItem::setX, to, duration, ease);
}

Routine Tween::Y(QQuickItem* item, float to, float duration, Ease ease)
{
    return ItemTween(item, &QQuickItem::y, &QQuickItem::setY, to, duration, ease);
}

Routine Tween::Fade(OpacityGroup group, float to, float duration, Ease ease)
{
    return Float([group]() { return group.Alpha(); }, [group](float v) mutable { group.SetAlpha(v); }, to, duration,
                 ease);
}

Routine Tween::RiseAndFade(QQuickItem* item, float firstY, float secondY, float phaseSeconds,
                           std::function<void()> onDone)
{
    // The two phases run one after the other, and the opacity and y tweens within a phase run side
    // by side.
    return Routine::Sequence({
        Parallel({Opacity(item, 1.0f, phaseSeconds), Y(item, firstY, phaseSeconds)}),
        Parallel({Opacity(item, 0.0f, phaseSeconds), Y(item, secondY, phaseSeconds)}),
        Routine::Call(std::move(onDone)),
    });
}

} // namespace engine
