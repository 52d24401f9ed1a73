#include "net/RpcChannel.h"

#include "framework/TransportSecurity.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <chrono>

namespace {

namespace svc = com::brindlecove::grpc::service;

// Shutting down and retiring both wake the loop, so a wait for a state change need not run out
// soon; a short one would wake an idle client many times a second for nothing. When it does run
// out, the loop simply re-arms from the same state.
constexpr auto kWatchSlice = std::chrono::minutes(1);

// Tags of the two kinds of event on the watcher's queue.
char WatchTag;
char WakeTag;

// Every channel's credentials, made here only: TLS that checks the server's chain against the
// client's own authorities and its name against the target, or plaintext while TLS is off. The
// roots are never empty with TLS on, or gRPC would fall back to trusting the system's.
std::shared_ptr<grpc::ChannelCredentials> Credentials()
{
    if (!fw::TransportSecurity::Enabled())
        return grpc::InsecureChannelCredentials();
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = fw::TransportSecurity::AuthorityPem().toStdString();
    if (options.pem_root_certs.empty())
        options.pem_root_certs.assign(1, '\n');
    return grpc::SslCredentials(options);
}

} // namespace

std::shared_ptr<RpcChannel> RpcChannel::Open(const std::string& target, StateHandler handler)
{
    std::shared_ptr<RpcChannel> self(new RpcChannel(target, std::move(handler)));
    std::thread([self, channel = self->AcquireStubs()->channel]() mutable {
        self->Watch(std::move(channel));
    }).detach();
    return self;
}

RpcChannel::RpcChannel(const std::string& target, StateHandler handler)
    : m_Target(target), m_Handler(std::move(handler))
{
    // The server binds a signed-in player to one connection, so a channel never shares one: by
    // default gRPC would hand a new channel the connection of a replaced channel that its watcher
    // still holds for a moment.
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    auto channel = grpc::CreateCustomChannel(target, Credentials(), arguments);
    auto stubs = std::make_shared<Stubs>();
    stubs->channel = channel;
    stubs->account = svc::Account::NewStub(channel);
    stubs->stock = svc::Stock::NewStub(channel);
    stubs->topic = svc::Topic::NewStub(channel);
    stubs->order = svc::Order::NewStub(channel);
    stubs->market = zishi::ext::v1::Market::NewStub(channel);
    m_Stubs = std::move(stubs);
}

void RpcChannel::Connect()
{
    if (const std::shared_ptr<const Stubs> stubs = AcquireStubs())
        stubs->channel->GetState(true);
}

void RpcChannel::StartShutdown()
{
    if (m_ShuttingDown.exchange(true))
        return;
    std::shared_ptr<const Stubs> released;
    {
        std::lock_guard lock(m_StubsMutex);
        released.swap(m_Stubs);
    }
    Wake();
}

void RpcChannel::Retire()
{
    {
        // A started shutdown has woken the loop already, so its report is on the way.
        std::unique_lock lock(m_ReportMutex);
        if (m_Watcher != std::this_thread::get_id())
            m_ReportsChanged.wait(lock, [this] { return !m_Reporting && (m_ReportsDone || !m_ShuttingDown.load()); });
        m_Retired.store(true);
    }
    // Only so the thread ends sooner; nothing waits for that.
    Wake();
}

void RpcChannel::Wake()
{
    std::lock_guard lock(m_WakeMutex);
    if (m_WakeSet || m_QueueClosed)
        return;
    m_WakeSet = true;
    // Cancelled at once, the alarm completes on the queue right away; one due now would wait for
    // gRPC's timer, most of a millisecond.
    m_Wake.Set(&m_Queue, std::chrono::system_clock::now() + std::chrono::hours(1), &WakeTag);
    m_Wake.Cancel();
}

void RpcChannel::Report(grpc_connectivity_state state)
{
    {
        std::lock_guard lock(m_ReportMutex);
        if (m_Retired.load())
            return;
        m_Reporting = true;
    }
    m_Handler(*this, state);
    {
        std::lock_guard lock(m_ReportMutex);
        m_Reporting = false;
    }
    m_ReportsChanged.notify_all();
}

void RpcChannel::Watch(std::shared_ptr<grpc::Channel> channel)
{
    {
        std::lock_guard lock(m_ReportMutex);
        m_Watcher = std::this_thread::get_id();
    }
    grpc_connectivity_state last = GRPC_CHANNEL_IDLE;
    bool ended = false;
    while (!ended && !m_ShuttingDown.load() && !m_Retired.load()) {
        channel->NotifyOnStateChange(last, std::chrono::system_clock::now() + kWatchSlice, &m_Queue, &WatchTag);
        void* tag = nullptr;
        bool changed = false;
        if (!m_Queue.Next(&tag, &changed))
            break;
        // A wake-up comes only with a shutdown or a retirement, so the loop ends here; the watch
        // it cut short is drained below.
        if (tag != &WatchTag || !changed)
            continue;
        const grpc_connectivity_state state = channel->GetState(false);
        if (state == GRPC_CHANNEL_SHUTDOWN) {
            ended = true;
            continue;
        }
        Report(state);
        last = state;
    }
    if (m_ShuttingDown.load() || ended)
        Report(GRPC_CHANNEL_SHUTDOWN);
    {
        std::lock_guard lock(m_ReportMutex);
        m_ReportsDone = true;
    }
    m_WatchFinished.store(true);
    m_ReportsChanged.notify_all();

    // Once closed, no alarm can be set on the queue, and only this thread arms watches, so
    // nothing is added after Shutdown(); the drain waits out the watch still armed, if any.
    {
        std::lock_guard lock(m_WakeMutex);
        m_QueueClosed = true;
    }
    m_Queue.Shutdown();
    void* tag = nullptr;
    bool ok = false;
    while (m_Queue.Next(&tag, &ok)) {
    }
    channel.reset();
}
