#pragma once

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSine, OutBack };

// Eased progress for linear progress t in [0, 1] (t is clamped); 0 and 1 map to themselves.
float Evaluate(Ease ease, float t);

} // namespace engine
