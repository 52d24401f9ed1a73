#include "ui/Dispatch.h"

#include "engine/Log.h"

namespace {

QString Describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an unknown exception");
    }
}

Dispatch::FailureNotice& Notice()
{
    // Built on first use, so setting a notice does not depend on the order in which static objects
    // are constructed.
    static Dispatch::FailureNotice notice;
    return notice;
}

void Report(const QString& what, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OpeningEnded&) {
        Log::Debug(QStringLiteral("%1 stopped: its form was closed or opened again.").arg(what));
    } catch (...) {
        Log::Error(QStringLiteral("%1 failed: %2").arg(what, Describe(error)));
        if (const Dispatch::FailureNotice& notice = Notice()) {
            // A throwing notice is logged here and not sent through Report again, which would call
            // the same notice once more.
            try {
                notice(error);
            } catch (...) {
                Log::Error(QStringLiteral("The failure notice for %1 failed: %2").arg(what, Describe(std::current_exception())));
            }
        }
    }
}

// Owns the coroutine's outcome: the caller dropped its task, so this one reports what it threw.
QCoro::Task<> Guarded(QString what, std::function<QCoro::Task<>()> coroutine, std::function<void()> done)
{
    std::exception_ptr failure;
    try {
        // The coroutine frame holds its own copy of the function, so a lambda's captures live
        // until the awaited work ends.
        co_await coroutine();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        Report(what, failure);
    if (done)
        done();
}

} // namespace

bool Dispatch::Run(const char* what, const std::function<void()>& handler)
{
    if (!handler)
        return true;
    try {
        handler();
        return true;
    } catch (...) {
        Report(QString::fromUtf8(what), std::current_exception());
    }
    return false;
}

void Dispatch::Start(const char* what, std::function<QCoro::Task<>()> coroutine, std::function<void()> done)
{
    // Dropping the task is safe: QCoro lets a started coroutine finish and free itself.
    Guarded(QString::fromUtf8(what), std::move(coroutine), std::move(done));
}

QCoro::Task<bool> Dispatch::Guard(const char* what, QCoro::Task<> part)
{
    const QString name = QString::fromUtf8(what);
    std::exception_ptr failure;
    try {
        co_await std::move(part);
    } catch (const OpeningEnded&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    Report(name, failure);
    co_return false;
}

void Dispatch::SetFailureNotice(FailureNotice notice)
{
    Notice() = std::move(notice);
}
