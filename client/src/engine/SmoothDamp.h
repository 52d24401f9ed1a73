#pragma once

namespace engine {

// Moves `current` towards `target` like a critically damped spring that settles in about
// `smoothTime` seconds; `velocity` carries the spring's state from frame to frame. Never
// overshoots the target. dt <= 0 leaves everything as it is.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

} // namespace engine
