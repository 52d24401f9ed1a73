#pragma once

#include <QObject>

#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/support/status.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

class RpcChannel;

// The calls in flight of one RpcComponent, on every channel it made. A call goes out through gRPC's
// async API and its coroutine waits; its completion comes out of this object's queue on a thread of
// its own, which only posts the call back to the thread that made it (the main thread), where the
// coroutine resumes. So the main thread never waits for the server, and everything a reply changes is
// changed on the main thread. (gRPC's callback API would do the same, but keeps a pool of threads
// that wake the process several times a second while nothing happens; one queue wakes only for its
// calls.)
//
// Deadlines: every call has the component's timeout, but calls that follow one another without a
// pause (one tap's chain, calls sent together) share one: no call ends later than the timeout after
// the first of them went out, so a server that stops answering costs one deadline, not one a call.
//
// Main thread only, except where a member says otherwise.
class RpcCalls : public QObject
{
    Q_OBJECT

  public:
    // One call in flight. Lives in the frame of the coroutine that waits for it.
    struct Call
    {
        explicit Call(const char* method, const RpcChannel* channel) : method(method), channel(channel) {}
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

        const char* const method;
        const RpcChannel* const channel;
        grpc::ClientContext context;
        grpc::Status status;
        // What gRPC holds of the call until it is back (the response reader).
        std::shared_ptr<void> pending;
        std::chrono::steady_clock::time_point started;
        std::coroutine_handle<> waiting;
    };

    // Starts the call with its context on `queue`, to come back with `tag`; fills `call.status` and
    // keeps what must outlive the call in `call.pending`.
    using Start = std::function<void(Call& call, grpc::CompletionQueue* queue, void* tag)>;

    // What `co_await Run(call, start)` does: sends the call, suspends until it is back on this thread;
    // `call.status` then says how it ended.
    class Awaiter
    {
      public:
        Awaiter(RpcCalls& calls, Call& call, Start start) : m_Calls(calls), m_Call(call), m_Start(std::move(start)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const noexcept {}

      private:
        RpcCalls& m_Calls;
        Call& m_Call;
        Start m_Start;
    };

    explicit RpcCalls(QObject* parent = nullptr);
    ~RpcCalls() override;

    Awaiter Run(Call& call, Start start) { return Awaiter(*this, call, std::move(start)); }

    // Calls whose coroutine has not resumed yet.
    int InFlight() const { return int(m_Calls.size()); }

    // Deadline of every call, from the build settings: a server that accepts and never answers would
    // otherwise keep a screen waiting for good. Any thread.
    static void SetTimeout(std::chrono::milliseconds timeout) { s_TimeoutMs.store(timeout.count()); }
    static std::chrono::milliseconds Timeout() { return std::chrono::milliseconds(s_TimeoutMs.load()); }

    // Every call in flight (on `channel` only, when given) ends at once as CANCELLED.
    void CancelAll(const RpcChannel* channel = nullptr);
    // Quitting: cancels what is in flight, waits (up to `timeout`) for gRPC to hand each call back and
    // resumes its coroutine, which sees CANCELLED. A call those coroutines make meanwhile fails at once.
    void Drain(std::chrono::milliseconds timeout);

  signals:
    // Calls in flight went from none to some, or back to none.
    void BusyChanged(bool busy);
    // Calls timed out one after another (each sent after the last one had timed out) and no reply came
    // in between: the connection is most likely dead though the channel still says it is ready.
    void TimedOutInARow(const RpcChannel* channel);

  private:
    void Begin(Call& call, std::coroutine_handle<> waiting, const Start& start);
    // The queue's thread: gRPC is done with the call.
    void Poll();
    void Completed(Call* call);
    void Resume(Call* call);
    // Whether this outcome makes the timeouts in a row enough to give the connection up.
    bool CountOutcome(const Call& call);
    bool IsIdle() const { return m_Calls.empty() && m_Resuming == 0; }

    static std::atomic<std::chrono::milliseconds::rep> s_TimeoutMs;

    std::unordered_set<Call*> m_Calls;
    int m_Resuming = 0;
    std::chrono::steady_clock::time_point m_BusySince;
    std::chrono::steady_clock::time_point m_LastTimeout;
    int m_TimeoutsInARow = 0;
    bool m_Closed = false;

    // Completions gRPC still owes: a drain waits for them, so no gRPC thread touches a call after.
    std::mutex m_OwedMutex;
    std::condition_variable m_OwedChanged;
    int m_Owed = 0;

    grpc::CompletionQueue m_Queue;
    std::thread m_Poller;
};
