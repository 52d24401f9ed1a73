#pragma once

namespace engine {

// The pointer events the ray caster can send to an item.
enum class PointerEvent { Press, Release, Click, Submit, Enter, Leave, Move };

} // namespace engine
