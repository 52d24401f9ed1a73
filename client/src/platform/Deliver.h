#pragma once

#include <QString>
#include <exception>

#include "engine/Log.h"

namespace platform {

// The stand-ins answer from the event loop, as an SDK answers from its own thread; a callback of
// the application that throws (a failed server call in a reward handler) is logged here rather than
// unwinding into Qt's event loop, which would end the process.
template <class Callback> void Deliver(const char* what, Callback&& callback)
{
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("%1 callback failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
    } catch (...) {
        Log::Error(QStringLiteral("%1 callback failed with an unknown exception.").arg(QLatin1String(what)));
    }
}

} // namespace platform
