#include "net/LiveStream.h"

#include "engine/Log.h"
#include "net/RpcChannel.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <mutex>

// What gRPC's threads read for the main thread, merged until it takes it.
struct LiveStream::Inbox
{
    std::mutex mutex;
    Update pending;
    bool has = false;
    bool posted = false;
    bool opened = false;
    QPointer<LiveStream> owner; // read and written on the main thread only
};

// One attempt of the stream, alive until gRPC is done with it. The screen goes out one write at a
// time; a newer screen replaces one still waiting.
class LiveStream::Call final : public grpc::ClientBidiReactor<Screen, Update>, public std::enable_shared_from_this<Call>
{
  public:
    Call(std::shared_ptr<const RpcChannel::Stubs> stubs, std::shared_ptr<Inbox> inbox)
        : m_Stubs(std::move(stubs)), m_Inbox(std::move(inbox))
    {
    }

    void Begin(const Screen& screen)
    {
        m_Self = shared_from_this();
        m_Stubs->market->async()->live(&m_Context, this);
        m_Out = screen;
        m_Writing = true;
        StartWrite(&m_Out);
        StartRead(&m_In);
        StartCall();
    }

    void Show(const Screen& screen)
    {
        {
            std::lock_guard lock(m_Mutex);
            if (m_Broken)
                return;
            if (m_Writing) {
                m_Next = screen;
                m_HasNext = true;
                return;
            }
            m_Writing = true;
            m_Out = screen;
        }
        StartWrite(&m_Out);
    }

    void Cancel() { m_Context.TryCancel(); }
    const std::shared_ptr<Inbox>& GetInbox() const { return m_Inbox; }

  private:
    void OnWriteDone(bool ok) override
    {
        {
            std::lock_guard lock(m_Mutex);
            if (!ok || !m_HasNext) {
                m_Broken = m_Broken || !ok;
                m_Writing = false;
                return;
            }
            m_Out = std::move(m_Next);
            m_HasNext = false;
        }
        StartWrite(&m_Out);
    }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        bool post = false;
        {
            std::lock_guard lock(m_Inbox->mutex);
            if (m_Inbox->has)
                Merge(m_Inbox->pending, m_In);
            else
                m_Inbox->pending.Swap(&m_In);
            m_Inbox->has = true;
            m_Inbox->opened = true;
            post = !std::exchange(m_Inbox->posted, true);
        }
        m_In.Clear();
        if (post)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [inbox = m_Inbox] {
                    if (inbox->owner)
                        inbox->owner->Deliver(inbox.get());
                },
                Qt::QueuedConnection);
        StartRead(&m_In);
    }

    void OnDone(const grpc::Status& status) override
    {
        const int code = status.error_code();
        // gRPC is done with this object, but it must not end here: its stubs may hold the last
        // reference to the channel, and the last channel to go takes gRPC's callback threads down
        // with it, this one included, which aborts the process. The main thread lets go of it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [inbox = m_Inbox, code, self = std::move(m_Self)] {
                if (inbox->owner)
                    inbox->owner->Ended(inbox.get(), code);
            },
            Qt::QueuedConnection);
    }

    const std::shared_ptr<const RpcChannel::Stubs> m_Stubs;
    const std::shared_ptr<Inbox> m_Inbox;
    std::shared_ptr<Call> m_Self;
    grpc::ClientContext m_Context;
    Update m_In;
    Screen m_Out;
    std::mutex m_Mutex;
    Screen m_Next;
    bool m_HasNext = false;
    bool m_Writing = false;
    bool m_Broken = false;
};

LiveStream::LiveStream(QObject* parent) : QObject(parent)
{
    m_Retry.setSingleShot(true);
    connect(&m_Retry, &QTimer::timeout, this, &LiveStream::Open);
}

LiveStream::~LiveStream()
{
    Stop();
}

void LiveStream::Start(std::shared_ptr<RpcChannel> channel)
{
    Stop();
    m_Channel = std::move(channel);
    m_Running = true;
    m_Unsupported = false;
    m_RetryDelayMs = FirstRetryDelayMs;
    Open();
}

void LiveStream::Stop()
{
    m_Running = false;
    m_Retry.stop();
    if (m_Call) {
        m_Call->GetInbox()->owner = nullptr;
        std::shared_ptr<Call> call = std::move(m_Call);
        call->Cancel();
    }
    m_Channel.reset();
}

void LiveStream::Show(const Screen& screen)
{
    m_Screen = screen;
    if (m_Call)
        m_Call->Show(screen);
}

void LiveStream::Open()
{
    if (!m_Running || m_Call)
        return;
    std::shared_ptr<const RpcChannel::Stubs> stubs = m_Channel ? m_Channel->AcquireStubs() : nullptr;
    if (!stubs) {
        // The channel is shutting down: its session is over, and so is the stream.
        m_Running = false;
        return;
    }
    auto inbox = std::make_shared<Inbox>();
    inbox->owner = this;
    m_Call = std::make_shared<Call>(std::move(stubs), std::move(inbox));
    m_Call->Begin(m_Screen);
}

void LiveStream::Deliver(const Inbox* from)
{
    if (!m_Call || m_Call->GetInbox().get() != from)
        return;
    Update update;
    bool opened = false;
    {
        Inbox& inbox = *m_Call->GetInbox();
        std::lock_guard lock(inbox.mutex);
        if (!inbox.has)
            return;
        update.Swap(&inbox.pending);
        inbox.has = false;
        inbox.posted = false;
        opened = inbox.opened;
    }
    if (opened && m_RetryDelayMs != FirstRetryDelayMs)
        m_RetryDelayMs = FirstRetryDelayMs;
    emit Updated(update);
}

void LiveStream::Ended(const Inbox* inbox, int code)
{
    if (!m_Call || m_Call->GetInbox().get() != inbox)
        return;
    // What arrived before the end still counts.
    Deliver(inbox);
    m_Call.reset();
    const auto status = static_cast<grpc::StatusCode>(code);
    if (status == grpc::StatusCode::UNIMPLEMENTED) {
        m_Unsupported = true;
        m_Running = false;
        return;
    }
    // Without its session the connection is gone for good; signing in again starts a new stream.
    if (status == grpc::StatusCode::UNAUTHENTICATED || !m_Running) {
        m_Running = false;
        return;
    }
    Log::Debug(QStringLiteral("live stream ended (%1), reopening in %2 ms").arg(code).arg(m_RetryDelayMs));
    m_Retry.start(m_RetryDelayMs);
    m_RetryDelayMs = std::min(MaxRetryDelayMs, m_RetryDelayMs * 2);
}

void LiveStream::Merge(Update& into, const Update& next)
{
    for (const auto& q : next.quotes()) {
        auto same = std::find_if(into.mutable_quotes()->begin(), into.mutable_quotes()->end(),
                                 [&](const auto& x) { return x.stock_id() == q.stock_id(); });
        if (same == into.mutable_quotes()->end())
            *into.add_quotes() = q;
        else
            *same = q;
    }
    if (next.has_book())
        *into.mutable_book() = next.book();
    if (next.has_position())
        *into.mutable_position() = next.position();
    for (const auto& o : next.orders()) {
        auto same = std::find_if(into.mutable_orders()->begin(), into.mutable_orders()->end(),
                                 [&](const auto& x) { return x.order_id() == o.order_id(); });
        if (same == into.mutable_orders()->end())
            *into.add_orders() = o;
        else
            *same = o;
    }
    for (const auto& c : next.claims()) {
        auto same = std::find_if(into.mutable_claims()->begin(), into.mutable_claims()->end(),
                                 [&](const auto& x) { return x.claim_id() == c.claim_id(); });
        if (same == into.mutable_claims()->end())
            *into.add_claims() = c;
        else
            *same = c;
    }
    if (next.has_assets())
        *into.mutable_assets() = next.assets();
    if (next.has_inbox())
        *into.mutable_inbox() = next.inbox();
    into.set_lost(into.lost() || next.lost());
    into.set_committed_us(std::max(into.committed_us(), next.committed_us()));
}
