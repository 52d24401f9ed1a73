#pragma once

#include <functional>

// Every handler the UI wires (buttons, timers, events, routines) runs through here: an exception
// from a handler, such as a failed server call, is logged at error level and goes no further, so
// none reaches Qt's event loop. Returns false when the handler threw.
class Dispatch
{
  public:
    static bool Run(const char* what, const std::function<void()>& handler);
};
