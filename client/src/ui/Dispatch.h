#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

// Thrown out of a scoped await when the opening it belongs to has ended (the form closed, or opened
// again for something else): the handler stops there, quietly, without touching the form.
struct OpeningEnded : std::exception
{
    const char* what() const noexcept override { return "the form's opening ended"; }
};

// Every handler the UI wires (buttons, timers, events, routines, coroutines) runs through here: an
// exception from a handler, such as a failed server call, is logged at error level with the
// handler's name and goes no further, so none reaches Qt's event loop.
//
// In coroutines: g++ 12 destroys a lambda or an aggregate made as a temporary inside a co_await
// expression twice, and miscompiles `if (co_await ...) co_return;`. Make such values named locals
// first, and await into a named local before testing it.
class Dispatch
{
  public:
    // False when the handler threw.
    static bool Run(const char* what, const std::function<void()>& handler);
    // Lets a coroutine run to its end on its own; a failure before or after any suspension is logged
    // with `what`. `done` runs when it ends, however it ends.
    static void Start(const char* what, std::function<QCoro::Task<>()> coroutine, std::function<void()> done = {});
    // Awaits a part of a handler that fails on its own: its failure is reported as above and goes no
    // further, so the rest of the handler goes on. An ended opening still ends the handler. False when
    // the part failed.
    static QCoro::Task<bool> Guard(const char* what, QCoro::Task<> part);

    // Told of every failure after it is logged, so the player hears of the ones that concern them
    // (a lost network) instead of a screen that silently stays as it was. One notice at a time.
    using FailureNotice = std::function<void(const std::exception_ptr&)>;
    static void SetFailureNotice(FailureNotice notice);
};
