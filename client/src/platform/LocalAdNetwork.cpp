/*
 * Simulates a reward-video network with timers and an optional overlay view. A load request
 * answers after a delay with an error or a fresh ad object; showing that ad starts a countdown
 * whose ticks lead to completion, reward and close. Listener calls are queued on the event loop,
 * and an ad's queued calls hold it weakly, so releasing or disposing it silences those still
 * waiting. The timings are shared static values, read when a load or a show begins.
 */
#include "platform/LocalAdNetwork.h"

#include "engine/Log.h"
#include "engine/SignalRelay.h"
#include "platform/Deliver.h"
#include "platform/OverlayHost.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>

namespace platform {

namespace {

// One loaded ad. Playback callbacks go to the attached listener, always from the main thread's
// event loop, never from inside the call that caused them.
class LocalRewardVideoAd : public RewardVideoAd, public std::enable_shared_from_this<LocalRewardVideoAd>
{
  public:
    ~LocalRewardVideoAd() override { StopPlayback(); }

    void SetRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionListener> listener) override
    {
        m_Listener = std::move(listener);
    }
    void SetDownloadListener(std::shared_ptr<AppDownloadListener> listener) override
    {
        m_DownloadListener = std::move(listener);
    }

    void ShowRewardVideoAd() override
    {
        if (m_Disposed || m_Shown) {
            Log::Warning(QStringLiteral("Local ad network: this ad can not be shown again."));
            return;
        }
        // Set before anything else starts, so one ad object plays at most once.
        m_Shown = true;
        m_Remaining = LocalAdNetwork::VideoSeconds();
        m_View = OverlayHost::Create(QUrl(QStringLiteral("qrc:/platform/qml/RewardVideoOverlay.qml")));
        if (m_View) {
            m_View->setProperty("remaining", m_Remaining);
            // The view and the timer hold the ad weakly; a strong pointer in the timer's callback
            // would form a cycle, because the ad owns the timer.
            std::weak_ptr<LocalRewardVideoAd> weak = weak_from_this();
            engine::SignalRelay::Connect(m_View, "closeClicked()", [weak]() {
                if (auto self = weak.lock())
                    self->CloseByPlayer();
            });
        }
        Post([](RewardAdInteractionListener& l) { l.OnAdShow(); });

        m_Timer = std::make_unique<QTimer>();
        m_Timer->setInterval(LocalAdNetwork::SecondMs());
        std::weak_ptr<LocalRewardVideoAd> weak = weak_from_this();
        QObject::connect(m_Timer.get(), &QTimer::timeout, [weak]() {
            if (auto self = weak.lock())
                self->Second();
        });
        // A zero-length video still completes through the event loop: one Second() call clamps the
        // count to 0 and finishes it. The timer is the context object, so the call is dropped if
        // the ad is destroyed first.
        if (m_Remaining <= 0)
            QTimer::singleShot(0, m_Timer.get(), [weak]() {
                if (auto self = weak.lock())
                    self->Second();
            });
        else
            m_Timer->start();
    }

    void Dispose() override
    {
        // Callbacks already queued by Post() test this flag when they run, so nothing reaches the
        // listener after disposal.
        m_Disposed = true;
        StopPlayback();
        m_Listener.reset();
        m_DownloadListener.reset();
    }

  private:
    void Second()
    {
        if (m_Disposed)
            return;
        // With 5 seconds the ticks show 4, 3, 2, 1, 0 and the fifth one completes the video. The
        // clamp keeps a zero-length video from going to -1.
        m_Remaining = qMax(0, m_Remaining - 1);
        if (m_View)
            m_View->setProperty("remaining", m_Remaining);
        if (m_Remaining > 0 || m_Completed)
            return;
        // Completion and reward are posted once, and CloseByPlayer() reads this flag to tell a
        // full view from a skip.
        m_Completed = true;
        m_Timer->stop();
        Post([](RewardAdInteractionListener& l) { l.OnVideoComplete(); });
        Post([](RewardAdInteractionListener& l) {
            l.OnRewardVerify(true, LocalAdNetwork::RewardAmount, LocalAdNetwork::RewardName);
        });
        // Unseen playback has nobody to press close.
        if (!m_View)
            Close();
    }

    void CloseByPlayer()
    {
        // The skip is posted ahead of the close. After completion the close button reports the
        // close alone.
        if (!m_Completed)
            Post([](RewardAdInteractionListener& l) { l.OnVideoSkip(); });
        Close();
    }

    void Close()
    {
        // Further clicks may arrive before the view is really deleted; this keeps OnAdClose to a
        // single report.
        if (m_Closed)
            return;
        m_Closed = true;
        StopPlayback();
        Post([](RewardAdInteractionListener& l) { l.OnAdClose(); });
    }

    void StopPlayback()
    {
        if (m_Timer)
            m_Timer->stop();
        // Deleted later because this can run inside the view's own closeClicked signal. Clearing
        // the pointer makes repeated calls harmless, for example Close() followed by the
        // destructor.
        if (m_View)
            m_View->deleteLater();
        m_View = nullptr;
    }

    void Post(std::function<void(RewardAdInteractionListener&)> call)
    {
        std::weak_ptr<LocalRewardVideoAd> weak = weak_from_this();
        QTimer::singleShot(0, [weak, call = std::move(call)]() {
            // The locked pointer keeps the ad alive until the callback returns, even if the
            // listener drops its last reference.
            auto self = weak.lock();
            if (!self || self->m_Disposed || !self->m_Listener)
                return;
            // The listener may dispose the ad inside its callback.
            auto listener = self->m_Listener;
            Deliver("Reward video ad", [&] { call(*listener); });
        });
    }

    std::shared_ptr<RewardAdInteractionListener> m_Listener;
    std::shared_ptr<AppDownloadListener> m_DownloadListener;
    std::unique_ptr<QTimer> m_Timer;
    // The view is also a child of the overlay layer and may be destroyed with it; the QPointer
    // then turns null.
    QPointer<QQuickItem> m_View;
    int m_Remaining = 0;
    bool m_Shown = false;
    bool m_Completed = false;
    bool m_Closed = false;
    bool m_Disposed = false;
};

class LocalAdNative : public AdNative
{
  public:
    void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoAdListener> listener) override
    {
        Log::Info(QStringLiteral("Local ad network: load reward video, slot '%1', user '%2', orientation %3.")
                      .arg(slot.codeId, slot.userId)
                      .arg(slot.orientation));
        const bool fails = slot.codeId == LocalAdNetwork::FailingCodeId;
        QTimer::singleShot(LocalAdNetwork::LoadDelayMs(), [listener, fails]() {
            if (!listener)
                return;
            Deliver("Reward video load", [&] {
                if (fails) {
                    listener->OnError(40001, QStringLiteral("no ad for this slot"));
                    return;
                }
                // The network keeps no reference to the ad, so the listener must hold this pointer
                // or the ad is destroyed. The cached report follows at once, as there is nothing
                // to download.
                listener->OnRewardVideoAdLoad(std::make_shared<LocalRewardVideoAd>());
                listener->OnRewardVideoCached();
            });
        });
    }
};

} // namespace

void LocalAdNetwork::Init(const QString& appName, std::function<void(bool success, const QString& message)> done)
{
    Log::Info(QStringLiteral("Local ad network: init for '%1'.").arg(appName));
    QTimer::singleShot(0, [done = std::move(done)]() {
        if (done)
            Deliver("Ad network init", [&] { done(true, QStringLiteral("local simulated ad network ready")); });
    });
}

std::shared_ptr<AdNative> LocalAdNetwork::CreateAdNative()
{
    return std::make_shared<LocalAdNative>();
}

void LocalAdNetwork::RequestPermissionIfNecessary()
{
    Log::Info(QStringLiteral("Local ad network: no permission needed."));
}

void LocalAdNetwork::SetTimings(int loadDelayMs, int videoSeconds, int secondMs)
{
    s_LoadDelayMs = qMax(0, loadDelayMs);
    s_VideoSeconds = qMax(0, videoSeconds);
    // At least 1 ms, since a zero interval would fire on every pass of the event loop. Delay and
    // length may be 0.
    s_SecondMs = qMax(1, secondMs);
}

} // namespace platform
