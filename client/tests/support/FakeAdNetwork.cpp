/*
 * Plays an ad network for tests, answering through the Qt event loop as a real one would answer
 * later. Install puts a network in the platform's slot; loaders made by CreateAdNative pass their
 * requests to the installed one, which records them and answers on the next turn from the queued
 * answers. Uninstall disposes the ads while the network still exists and then empties the slot.
 */
#include "support/FakeAdNetwork.h"

#include <QTimer>

namespace {
// The installed network; a loader that outlives it answers nothing.
FakeAdNetwork* s_Current = nullptr;
} // namespace

// Looks the network up at each load, so a request goes to the one installed at that moment, even
// if another created this loader.
class FakeAdNative : public platform::AdNative
{
  public:
    void LoadRewardVideoAd(const platform::AdSlot& slot,
                           std::shared_ptr<platform::RewardVideoAdListener> listener) override
    {
        if (s_Current)
            s_Current->Load(slot, std::move(listener));
    }
};

// From here on Complete, Close, Skip and Error find no listener and do nothing.
void FakeAdNetwork::Ad::Dispose()
{
    disposed = true;
    m_Listener.reset();
    m_DownloadListener.reset();
}

// The local copy keeps the listener alive through its own callback. If OnVideoComplete disposes
// the ad, the second look at m_Listener finds null and no reward is reported.
void FakeAdNetwork::Ad::Complete(bool verify, int amount, const QString& name)
{
    // The listener may dispose the ad inside a callback.
    if (auto listener = m_Listener)
        listener->OnVideoComplete();
    if (auto listener = m_Listener)
        listener->OnRewardVerify(verify, amount, name);
}

void FakeAdNetwork::Ad::Close()
{
    if (auto listener = m_Listener)
        listener->OnAdClose();
}

void FakeAdNetwork::Ad::Skip()
{
    if (auto listener = m_Listener)
        listener->OnVideoSkip();
}

void FakeAdNetwork::Ad::Error()
{
    if (auto listener = m_Listener)
        listener->OnVideoError();
}

FakeAdNetwork* FakeAdNetwork::Install()
{
    auto network = std::make_unique<FakeAdNetwork>();
    // Taken before the move, which leaves the unique_ptr empty.
    FakeAdNetwork* raw = network.get();
    platform::AdNetwork::SetInstance(std::move(network));
    s_Current = raw;
    return raw;
}

void FakeAdNetwork::Uninstall()
{
    if (s_Current)
        // An ad and its listener hold each other until the ad is disposed.
        for (const auto& ad : s_Current->ads)
            ad->Dispose();
    s_Current = nullptr;
    platform::AdNetwork::SetInstance(nullptr);
}

void FakeAdNetwork::Init(const QString&, std::function<void(bool success, const QString& message)> done)
{
    QTimer::singleShot(0, [done = std::move(done)] {
        if (done)
            done(true, QStringLiteral("fake ad network ready"));
    });
}

std::shared_ptr<platform::AdNative> FakeAdNetwork::CreateAdNative()
{
    ++loaders;
    return std::make_shared<FakeAdNative>();
}

void FakeAdNetwork::Load(const platform::AdSlot& slot, std::shared_ptr<platform::RewardVideoAdListener> listener)
{
    requests.push_back(slot);
    LoadAnswer answer = LoadAnswer::Ad;
    // Each queued answer serves one load.
    if (!m_Answers.empty()) {
        answer = m_Answers.front();
        m_Answers.erase(m_Answers.begin());
    }
    // Created with the request and not with the answer, so a test finds it in ads before the
    // listener hears of it.
    std::shared_ptr<Ad> ad;
    if (answer == LoadAnswer::Ad) {
        ad = std::make_shared<Ad>();
        ads.push_back(ad);
    }
    // The lambda shares ownership of listener and ad, so both last until the timer fires.
    QTimer::singleShot(0, [listener = std::move(listener), answer, ad] {
        switch (answer) {
        case LoadAnswer::Error:
            listener->OnError(40001, QStringLiteral("no fill"));
            break;
        case LoadAnswer::NullAd:
            listener->OnRewardVideoAdLoad(nullptr);
            break;
        case LoadAnswer::Ad:
            listener->OnRewardVideoAdLoad(ad);
            listener->OnRewardVideoCached();
            break;
        }
    });
}
