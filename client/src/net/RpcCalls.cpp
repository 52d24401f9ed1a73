#include "net/RpcCalls.h"

#include "core/BuildSettings.h"
#include "engine/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

namespace {
// Two calls that time out one after the other, with no reply in between, say the connection is dead.
constexpr int TimeoutsBeforeReconnect = 2;
} // namespace

std::atomic<std::chrono::milliseconds::rep> RpcCalls::s_TimeoutMs{BuildSettings::DefaultCallTimeoutMs};

RpcCalls::RpcCalls(QObject* parent) : QObject(parent), m_Poller([this] { Poll(); }) {}

RpcCalls::~RpcCalls()
{
    Drain(std::chrono::seconds(5));
    m_Queue.Shutdown();
    m_Poller.join();
}

void RpcCalls::Poll()
{
    void* tag = nullptr;
    bool ok = false;
    while (m_Queue.Next(&tag, &ok))
        Completed(static_cast<Call*>(tag));
}

void RpcCalls::Awaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_Calls.Begin(m_Call, waiting, m_Start);
}

void RpcCalls::Begin(Call& call, std::coroutine_handle<> waiting, const Start& start)
{
    const auto now = std::chrono::steady_clock::now();
    const bool wasIdle = IsIdle();
    if (wasIdle)
        m_BusySince = now;
    call.started = now;
    call.waiting = waiting;
    m_Calls.insert(&call);
    if (wasIdle)
        emit BusyChanged(true);
    if (m_Closed) {
        // Never resumed from inside its own suspension: the coroutine is not suspended yet.
        call.status = grpc::Status(grpc::StatusCode::CANCELLED, "the client is quitting");
        QMetaObject::invokeMethod(this, [this, c = &call] { Resume(c); }, Qt::QueuedConnection);
        return;
    }
    const auto budget = Timeout();
    const auto ends = std::min(now + budget, m_BusySince + budget);
    call.context.set_deadline(std::chrono::system_clock::now() +
                              std::chrono::duration_cast<std::chrono::system_clock::duration>(ends - now));
    {
        std::lock_guard lock(m_OwedMutex);
        ++m_Owed;
    }
    start(call, &m_Queue, &call);
}

void RpcCalls::Completed(Call* call)
{
    // Posted before the debt is settled: a drain that sees none owed finds every resumption queued.
    QMetaObject::invokeMethod(this, [this, call] { Resume(call); }, Qt::QueuedConnection);
    {
        std::lock_guard lock(m_OwedMutex);
        --m_Owed;
    }
    m_OwedChanged.notify_all();
}

void RpcCalls::Resume(Call* call)
{
    if (m_Calls.erase(call) == 0)
        return;
    const bool deadConnection = CountOutcome(*call);
    const RpcChannel* channel = call->channel;
    // A call the coroutine makes next, before it suspends again, belongs to the same run of calls.
    ++m_Resuming;
    call->waiting.resume();
    --m_Resuming;
    if (deadConnection)
        emit TimedOutInARow(channel);
    if (IsIdle())
        emit BusyChanged(false);
}

bool RpcCalls::CountOutcome(const Call& call)
{
    switch (call.status.error_code()) {
    case grpc::StatusCode::DEADLINE_EXCEEDED: {
        // Calls that went out together time out together: they count once.
        if (call.started > m_LastTimeout)
            ++m_TimeoutsInARow;
        m_LastTimeout = std::chrono::steady_clock::now();
        if (m_TimeoutsInARow < TimeoutsBeforeReconnect)
            return false;
        m_TimeoutsInARow = 0;
        return true;
    }
    case grpc::StatusCode::CANCELLED:
    case grpc::StatusCode::UNAVAILABLE:
        // Neither says whether the server still answers.
        return false;
    default:
        m_TimeoutsInARow = 0;
        return false;
    }
}

void RpcCalls::CancelAll(const RpcChannel* channel)
{
    for (Call* call : m_Calls)
        if (!channel || call->channel == channel)
            call->context.TryCancel();
}

void RpcCalls::Drain(std::chrono::milliseconds timeout)
{
    m_Closed = true;
    CancelAll();
    {
        std::unique_lock lock(m_OwedMutex);
        if (!m_OwedChanged.wait_for(lock, timeout, [this] { return m_Owed == 0; }))
            Log::Error(QStringLiteral("%1 calls were not handed back by gRPC in time.").arg(m_Owed));
    }
    // The resumptions are queued here; they run now, while everything the coroutines touch still exists.
    QDeadlineTimer deadline(timeout);
    while (!m_Calls.empty() && !deadline.hasExpired())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_Closed = false;
}
