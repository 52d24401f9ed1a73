#pragma once

#include "main.grpc.pb.h"

#include <grpcpp/channel.h>
#include <grpcpp/completion_queue.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// One gRPC channel with its four stubs and the thread that watches its connectivity.
//
// gRPC C++ cannot shut a channel down, so shutting down is ours: StartShutdown() withdraws
// the stubs (later calls fail at once with UNAVAILABLE), the watch loop stops re-arming,
// drains its queue, lets go of its channel reference and reports a final Shutdown state.
// The transport closes when the last in-flight call returns its copy of the stubs.
class RpcChannel
{
  public:
    struct Stubs
    {
        std::shared_ptr<grpc::Channel> channel;
        std::unique_ptr<com::brindlecove::grpc::service::Account::Stub> account;
        std::unique_ptr<com::brindlecove::grpc::service::Stock::Stub> stock;
        std::unique_ptr<com::brindlecove::grpc::service::Topic::Stub> topic;
        std::unique_ptr<com::brindlecove::grpc::service::Order::Stub> order;
    };

    // Called on the watcher thread with each state read after a change, and once with
    // GRPC_CHANNEL_SHUTDOWN when a started shutdown has completed.
    using StateHandler = std::function<void(RpcChannel&, grpc_connectivity_state)>;

    RpcChannel(const std::string& target, StateHandler handler);
    // Ends the watch. A channel that was never shut down goes quietly: no Shutdown report.
    ~RpcChannel();

    RpcChannel(const RpcChannel&) = delete;
    RpcChannel& operator=(const RpcChannel&) = delete;

    // Null once shutting down. Callers hold the copy for the length of one call.
    std::shared_ptr<const Stubs> AcquireStubs() const
    {
        std::lock_guard lock(m_StubsMutex);
        return m_Stubs;
    }

    // Any thread, any number of times; the first call wins, later ones do nothing.
    void StartShutdown();
    bool IsShuttingDown() const { return m_ShuttingDown.load(); }
    // True once the loop has ended (after the Shutdown report, if there was one).
    bool IsWatchFinished() const { return m_WatchFinished.load(); }
    const std::string& Target() const { return m_Target; }

  private:
    void Watch(std::shared_ptr<grpc::Channel> channel);

    const std::string m_Target;
    const StateHandler m_Handler;
    mutable std::mutex m_StubsMutex;
    std::shared_ptr<const Stubs> m_Stubs;
    std::atomic<bool> m_ShuttingDown{false};
    std::atomic<bool> m_Dropped{false};
    std::atomic<bool> m_WatchFinished{false};
    std::thread m_Watcher;
};
