/*
 * Maps linear progress to eased progress by picking the matching Qt easing curve and reading its
 * value at t.
 */
#include "engine/Ease.h"

#include <QEasingCurve>
#include <algorithm>

namespace engine {

namespace {

QEasingCurve::Type CurveOf(Ease ease)
{
    switch (ease) {
    case Ease::Linear:
        return QEasingCurve::Linear;
    case Ease::InQuad:
        return QEasingCurve::InQuad;
    case Ease::OutQuad:
        return QEasingCurve::OutQuad;
    case Ease::InOutQuad:
        return QEasingCurve::InOutQuad;
    case Ease::InCubic:
        return QEasingCurve::InCubic;
    case Ease::OutCubic:
        return QEasingCurve::OutCubic;
    case Ease::InOutCubic:
        return QEasingCurve::InOutCubic;
    case Ease::InOutSine:
        return QEasingCurve::InOutSine;
    case Ease::OutBack:
        return QEasingCurve::OutBack;
    }
    // Reached only by a value outside the enumerators, which then eases linearly.
    return QEasingCurve::Linear;
}

} // namespace

float Evaluate(Ease ease, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // The ends return before a curve is built, so they stay exact; between them OutBack can exceed
    // 1.
    if (ease == Ease::Linear || t == 0.0f || t == 1.0f)
        return t;
    return static_cast<float>(QEasingCurve(CurveOf(ease)).valueForProgress(t));
}

} // namespace engine
