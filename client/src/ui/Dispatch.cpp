#include "ui/Dispatch.h"

#include "engine/Log.h"

#include <exception>

bool Dispatch::Run(const char* what, const std::function<void()>& handler)
{
    if (!handler)
        return true;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("%1 failed: %2").arg(QString::fromUtf8(what), QString::fromUtf8(e.what())));
    } catch (...) {
        Log::Error(QStringLiteral("%1 failed with an unknown exception.").arg(QString::fromUtf8(what)));
    }
    return false;
}
