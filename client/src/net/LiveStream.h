#pragma once

#include "market_ext.grpc.pb.h"

#include <QObject>
#include <QTimer>

#include <memory>

class RpcChannel;

// The live market stream of the signed-in channel. The client says what its screen shows (Show);
// the server answers with the current values of it, then with what changes. gRPC's threads read
// the stream; what they read is merged (latest value per word, per order) and handed to this
// object's thread (the main thread) in one queued call at a time, so however fast updates come,
// the main thread gets at most one pending delivery and never waits for the network.
//
// A server without the extension answers UNIMPLEMENTED: the stream ends for good and nothing else
// happens. Any other end (the server restarted, the link dropped) opens the stream again after a
// pause that grows to MaxRetryDelay, and sends the current screen again.
class LiveStream : public QObject
{
    Q_OBJECT

  public:
    using Screen = zishi::ext::v1::Screen;
    using Update = zishi::ext::v1::Update;

    explicit LiveStream(QObject* parent = nullptr);
    ~LiveStream() override;

    // Opens the stream on `channel`, whose connection must be signed in; one opened before ends.
    void Start(std::shared_ptr<RpcChannel> channel);
    // Ends the stream and any pending reopen; Updated is not emitted again until the next Start.
    void Stop();
    // What the screen shows now; only the latest is sent, now or once the stream is open.
    void Show(const Screen& screen);

    bool IsRunning() const { return m_Running; }
    // True once a server answered UNIMPLEMENTED, until the next Start.
    bool IsUnsupported() const { return m_Unsupported; }

    // Folds `next` into `into` as a client that missed `into` should see it: each word's quote,
    // each order and claim once in its newest state, the newest book, position, assets and inbox.
    static void Merge(Update& into, const Update& next);

    static constexpr int FirstRetryDelayMs = 500;
    static constexpr int MaxRetryDelayMs = 10'000;

  signals:
    // On this object's thread, with everything read since the last one.
    void Updated(const zishi::ext::v1::Update& update);

  private:
    class Call;
    struct Inbox;

    void Open();
    void Ended(const Inbox* inbox, int code);
    void Deliver(const Inbox* inbox);

    std::shared_ptr<RpcChannel> m_Channel;
    std::shared_ptr<Call> m_Call;
    std::shared_ptr<Inbox> m_Inbox;
    Screen m_Screen;
    bool m_Running = false;
    bool m_Unsupported = false;
    int m_RetryDelayMs = FirstRetryDelayMs;
    QTimer m_Retry;
};
