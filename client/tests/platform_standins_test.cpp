/*
 * Exercises the local versions of three platform services: cropping and shrinking an image,
 * playing a reward video ad, and picking an image through an environment variable. Their results
 * arrive through callbacks or a listener, so the tests run the Qt event loop with WaitFor until a
 * flag is set or an event has been recorded. Recorder writes the ad callbacks down as strings,
 * which lets a whole playback be compared as one list.
 */
#include "engine/Log.h"
#include "platform/GalleryPicker.h"
#include "platform/ImageCropper.h"
#include "platform/LocalAdNetwork.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace platform;

// Runs the event loop until `done` holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last round counts even if the time ran out with
    // it.
    return done();
}

TEST(ImageCropperTest, ResizeRuleHalvesBothSidesWhileWiderThan512)
{
    // 2000 is halved to 1000 and then 500, while 512 itself is allowed to stay. The odd widths pin
    // the rounding: 1025 must drop to 512, as 513 would be over the limit and be halved again.
    const struct
    {
        QSize in, out;
    } cases[] = {
        {{2000, 2000}, {500, 500}}, {{512, 512}, {512, 512}}, {{513, 513}, {256, 256}},
        {{1025, 1025}, {512, 512}}, {{100, 100}, {100, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageCropper::HalveWhileWider(c.in), c.out) << c.in.width();
}

TEST(ImageCropperTest, CropKeepsTheCentredSquareAndAppliesTheResultSizeLater)
{
    // Left third red, middle green, right third blue: the centred square is all green.
    QImage image(300, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::green);
    painter.fillRect(200, 0, 100, 100, Qt::blue);
    painter.end();

    // The side is the shorter one, 100, starting at x = (300 - 100) / 2 = 100. A shift by a single
    // pixel would put red at (0, 0) or blue at (99, 99).
    const QImage square = ImageCropper::CenterSquare(image);
    ASSERT_EQ(square.size(), QSize(100, 100));
    EXPECT_EQ(square.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(square.pixelColor(99, 99), QColor(Qt::green));
    EXPECT_TRUE(ImageCropper::CenterSquare(QImage()).isNull());

    QImage big(2000, 1400, QImage::Format_RGB32);
    big.fill(Qt::white);
    CropSettings settings;
    settings.resultSize = [](QSize size) { return ImageCropper::HalveWhileWider(size); };
    bool called = false, ok = false;
    QImage result;
    // The cropper is a temporary that is gone after this statement, so the later answer must not
    // depend on it being alive.
    CenterSquareCropper().Crop(big, settings, [&](bool success, QImage cropped) {
        called = true;
        ok = success;
        result = cropped;
    });
    EXPECT_FALSE(called) << "the answer comes after the call returns";
    ASSERT_TRUE(WaitFor([&] { return called; }));
    EXPECT_TRUE(ok);
    // The centred square is 1400 by 1400, halved to 700 and then to 350.
    EXPECT_EQ(result.size(), QSize(350, 350));
    // RGB32 has no alpha, so the channel is added by the crop.
    EXPECT_TRUE(result.hasAlphaChannel());
}

struct Recorder : RewardVideoAdListener, RewardAdInteractionListener
{
    QStringList events;
    std::shared_ptr<RewardVideoAd> ad;

    void OnError(int code, const QString& message) override
    {
        events << QStringLiteral("error %1 %2").arg(code).arg(message);
    }
    void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> loaded) override
    {
        events << QStringLiteral("loaded");
        ad = std::move(loaded);
    }
    void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd>) override { events << QStringLiteral("express"); }
    void OnRewardVideoCached() override { events << QStringLiteral("cached"); }
    void OnAdShow() override { events << QStringLiteral("show"); }
    void OnAdVideoBarClick() override { events << QStringLiteral("bar"); }
    void OnAdClose() override { events << QStringLiteral("close"); }
    void OnVideoSkip() override { events << QStringLiteral("skip"); }
    void OnVideoComplete() override { events << QStringLiteral("complete"); }
    void OnVideoError() override { events << QStringLiteral("video error"); }
    void OnRewardVerify(bool verify, int amount, const QString& name) override
    {
        events << QStringLiteral("reward %1 %2 %3").arg(verify).arg(amount).arg(name);
    }
};

class LocalAdNetworkTest : public ::testing::Test
{
  protected:
    // The timings are static and outlive the network, so TearDown sets longer ones again for the
    // tests that follow.
    void SetUp() override { LocalAdNetwork::SetTimings(20, 2, 20); }
    void TearDown() override { LocalAdNetwork::SetTimings(300, 5, 1000); }
    LocalAdNetwork network;
};

TEST_F(LocalAdNetworkTest, InitReportsSuccessAfterTheCallReturns)
{
    bool called = false, success = false;
    network.Init(QStringLiteral("zishi"), [&](bool ok, const QString&) {
        called = true;
        success = ok;
    });
    EXPECT_FALSE(called);
    ASSERT_TRUE(WaitFor([&] { return called; }));
    EXPECT_TRUE(success);
}

TEST_F(LocalAdNetworkTest, WatchedAdLoadsShowsCompletesRewardsAndCloses)
{
    auto recorder = std::make_shared<Recorder>();
    AdSlot slot;
    slot.codeId = QStringLiteral("reward");
    network.CreateAdNative()->LoadRewardVideoAd(slot, recorder);
    // ad is set by the loaded callback, so the show may be asked for before cached has arrived;
    // the expected list has cached ahead of show in either case.
    ASSERT_TRUE(WaitFor([&] { return recorder->ad != nullptr; }));
    recorder->ad->SetRewardAdInteractionListener(recorder);
    recorder->ad->ShowRewardVideoAd();
    ASSERT_TRUE(WaitFor([&] { return recorder->events.contains(QStringLiteral("close")); }));
    EXPECT_EQ(recorder->events, (QStringList{"loaded", "cached", "show", "complete", "reward 1 1000 文气", "close"}));
    // The recorder holds the ad and was given to it as listener; dropping the ad rules out that
    // the two keep each other alive.
    recorder->ad.reset();
}

TEST_F(LocalAdNetworkTest, FailedLoadAndDisposedAdReportNothingMore)
{
    auto failing = std::make_shared<Recorder>();
    AdSlot slot;
    slot.codeId = LocalAdNetwork::FailingCodeId;
    network.CreateAdNative()->LoadRewardVideoAd(slot, failing);
    ASSERT_TRUE(WaitFor([&] { return !failing->events.isEmpty(); }));
    EXPECT_TRUE(failing->events.front().startsWith(QStringLiteral("error")));
    EXPECT_EQ(failing->ad, nullptr);

    auto recorder = std::make_shared<Recorder>();
    slot.codeId = QStringLiteral("reward");
    network.CreateAdNative()->LoadRewardVideoAd(slot, recorder);
    ASSERT_TRUE(WaitFor([&] { return recorder->ad != nullptr; }));
    recorder->ad->SetRewardAdInteractionListener(recorder);
    recorder->ad->ShowRewardVideoAd();
    recorder->ad->Dispose();
    // The condition stays false, so this runs the event loop for the full 200 ms and gives a
    // leftover show or close the time to turn up.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(recorder->events, (QStringList{"loaded", "cached"}));
    recorder->ad.reset();
}

// A reward handler that makes a failing server call throws; without the guard that would unwind into
// Qt's event loop and end the process. The playback must go on to its close.
TEST_F(LocalAdNetworkTest, ListenerThatThrowsIsLoggedAndPlaybackGoesOn)
{
    struct Throwing : Recorder
    {
        // Throws without recording, so the close awaited below shows that playback continued past
        // this callback.
        void OnRewardVerify(bool, int, const QString&) override { throw std::runtime_error("verifyReward failed"); }
    };
    auto recorder = std::make_shared<Throwing>();
    AdSlot slot;
    slot.codeId = QStringLiteral("reward");
    network.CreateAdNative()->LoadRewardVideoAd(slot, recorder);
    ASSERT_TRUE(WaitFor([&] { return recorder->ad != nullptr; }));
    recorder->ad->SetRewardAdInteractionListener(recorder);
    Log::ClearHistory();
    recorder->ad->ShowRewardVideoAd();
    ASSERT_TRUE(WaitFor([&] { return recorder->events.contains(QStringLiteral("close")); }));
    EXPECT_TRUE(Log::LastLines(50).join('\n').contains("[ERROR] Reward video ad callback failed: verifyReward failed"));
    recorder->ad.reset();
}

TEST(GalleryPickerTest, EnvironmentAnswersWithItsPathOrCancels)
{
    for (const char* value : {"/tmp/picked.png", ""}) {
        qputenv("ZISHI_GALLERY_PICK", value);
        // Two layers: the outer is empty until the callback has run, the inner is empty when the
        // pick was cancelled. A single optional could not tell a cancelled pick from one still
        // unanswered.
        std::optional<std::optional<QString>> answer;
        LocalGalleryPicker().PickImage(QStringLiteral("image/*"), QString(),
                                       [&](std::optional<QString> path) { answer = path; });
        ASSERT_TRUE(WaitFor([&] { return answer.has_value(); }));
        if (*value)
            EXPECT_EQ(answer->value_or(QString()), QString::fromUtf8(value));
        else
            EXPECT_FALSE(answer->has_value());
    }
    // The environment belongs to the process, so a leftover value could answer later picks.
    qunsetenv("ZISHI_GALLERY_PICK");
}

} // namespace
