#pragma once

#include "main.grpc.pb.h"
#include "market_ext.grpc.pb.h"

#include <grpcpp/alarm.h>
#include <grpcpp/channel.h>
#include <grpcpp/completion_queue.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// One gRPC channel with its stubs (the game's four services and our extension) and the thread that watches its connectivity.
//
// gRPC C++ cannot shut a channel down, so shutting down is ours: StartShutdown() withdraws
// the stubs (later calls fail at once with UNAVAILABLE) and wakes the watch loop, which stops
// re-arming, reports a final Shutdown state, drains its queue and lets go of its channel
// reference. The transport closes when the last in-flight call returns its copy of the stubs.
//
// The watcher thread is detached and keeps this object alive until it ends, so nothing ever
// waits for it to finish a wait and no thread, its own included, can join it. The owner ends the
// reports with Retire() instead.
class RpcChannel : public std::enable_shared_from_this<RpcChannel>
{
  public:
    struct Stubs
    {
        std::shared_ptr<grpc::Channel> channel;
        std::unique_ptr<com::brindlecove::grpc::service::Account::Stub> account;
        std::unique_ptr<com::brindlecove::grpc::service::Stock::Stub> stock;
        std::unique_ptr<com::brindlecove::grpc::service::Topic::Stub> topic;
        std::unique_ptr<com::brindlecove::grpc::service::Order::Stub> order;
        // Our own extension; a server without it answers UNIMPLEMENTED.
        std::unique_ptr<zishi::ext::v1::Market::Stub> market;
    };

    // Called on the watcher thread with each state read after a change, and once with
    // GRPC_CHANNEL_SHUTDOWN when a started shutdown has completed; never after Retire().
    using StateHandler = std::function<void(RpcChannel&, grpc_connectivity_state)>;

    // Makes the channel and starts watching it.
    static std::shared_ptr<RpcChannel> Open(const std::string& target, StateHandler handler);

    RpcChannel(const RpcChannel&) = delete;
    RpcChannel& operator=(const RpcChannel&) = delete;

    // Null once shutting down. Callers hold the copy for the length of one call.
    std::shared_ptr<const Stubs> AcquireStubs() const
    {
        std::lock_guard lock(m_StubsMutex);
        return m_Stubs;
    }

    // Starts connecting now instead of at the first call.
    void Connect();

    // Any thread, any number of times; the first call wins, later ones do nothing.
    void StartShutdown();
    bool IsShuttingDown() const { return m_ShuttingDown.load(); }

    // Once this returns the handler is not running and never runs again; a shutdown already
    // started has been reported first. It waits for a wake-up of the watcher at most, never for
    // the rest of its wait. Any thread, any number of times. Called from inside the handler it
    // cannot wait for the watcher (that is this very thread), so the reports simply end there.
    void Retire();

    // True once the loop has made its last report; the thread may still be letting go of the
    // channel.
    bool IsWatchFinished() const { return m_WatchFinished.load(); }
    const std::string& Target() const { return m_Target; }

  private:
    RpcChannel(const std::string& target, StateHandler handler);

    void Watch(std::shared_ptr<grpc::Channel> channel);
    void Report(grpc_connectivity_state state);
    void Wake();

    const std::string m_Target;
    const StateHandler m_Handler;
    mutable std::mutex m_StubsMutex;
    std::shared_ptr<const Stubs> m_Stubs;
    std::atomic<bool> m_ShuttingDown{false};
    std::atomic<bool> m_WatchFinished{false};

    // Guards the hand-over between reports and Retire().
    std::mutex m_ReportMutex;
    std::condition_variable m_ReportsChanged;
    std::thread::id m_Watcher;
    bool m_Reporting = false;
    bool m_ReportsDone = false;
    std::atomic<bool> m_Retired{false};

    // Only the watcher waits on the queue; the alarm cuts its current wait short, once.
    grpc::CompletionQueue m_Queue;
    std::mutex m_WakeMutex;
    bool m_WakeSet = false;
    bool m_QueueClosed = false;
    grpc::Alarm m_Wake;
};
