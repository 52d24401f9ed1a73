#include "support/ScreenFixture.h"

#include "market/MainForm.h"
#include "social/InformationForm.h"
#include "social/MainSocialTab.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A screen awaits its calls: the main thread goes on (frames, timers) while input to the window is
// held, calls of one tap go out together, and a server that stops answering costs one deadline a tap.
namespace {

using namespace com::brindlecove::grpc::service;
using namespace std::chrono_literals;

// Ticks on the main thread every 10 ms and notes the longest it waited between two ticks.
class Heartbeat
{
  public:
    Heartbeat()
    {
        m_Since.start();
        m_Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            const qint64 now = m_Since.elapsed();
            m_Longest = std::max(m_Longest, now - m_Last);
            m_Last = now;
            ++m_Ticks;
        });
        m_Timer.start(10);
    }
    void Reset()
    {
        m_Last = m_Since.elapsed();
        m_Longest = 0;
        m_Ticks = 0;
    }
    qint64 LongestGapMs() const { return m_Longest; }
    int Ticks() const { return m_Ticks; }

  private:
    QTimer m_Timer;
    QElapsedTimer m_Since;
    qint64 m_Last = 0;
    qint64 m_Longest = 0;
    int m_Ticks = 0;
};

class AwaitedCallsTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
        AccountInfo me;
        me.set_id(12);
        me.set_name("词友12");
        server.SetReply("getInfo", me);
        server.SetReply("myFollowee", UserPage());
        gameData.accountInfo = std::make_shared<AccountInfo>(me);
        main = Open<MainForm>();
        ASSERT_NE(main, nullptr);
        Frame();
    }
    void TearDown() override
    {
        RpcComponent::SetCallTimeout(std::chrono::milliseconds(BuildSettings::DefaultCallTimeoutMs));
        ScreenFixture::TearDown();
    }

    QQuickItem* Bar(const char* button) const { return FormNode("MainForm", QStringLiteral("Bottom/") + button); }
    bool SocialShown() const { return main->SocialTab().IsShown(); }

    MainForm* main = nullptr;
};

TEST_F(AwaitedCallsTest, FramesRunWhileASlowCallIsAwaitedAndInputIsHeldUntilItIsIn)
{
    server.SetHandler<Void, UserPage>("myFollowee", [](const Void&, UserPage* reply) {
        std::this_thread::sleep_for(500ms);
        reply->add_content()->set_name("墨客");
        return grpc::Status::OK;
    });
    const size_t infosBefore = server.CallCount("getInfo");
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    ClickAtOnce(Bar("4"));
    ASSERT_TRUE(SocialShown());
    EXPECT_TRUE(InputHold::Instance().IsHeld());
    EXPECT_FALSE(InputHold::Instance().IsMarkShown()) << "no mark for a moment's wait";

    // A tap meanwhile does nothing: the home tab neither shows nor asks for the account.
    const int heldBefore = InputHold::Instance().HeldEvents();
    QTest::qWait(50);
    ClickAtOnce(Bar("1"));
    EXPECT_GT(InputHold::Instance().HeldEvents(), heldBefore);
    EXPECT_TRUE(SocialShown());

    ASSERT_TRUE(WaitFor([] { return InputHold::Instance().IsMarkShown(); }, 400));
    EXPECT_GE(clock.elapsed(), InputHold::BusyMarkDelayMs);
    EXPECT_TRUE(Node("BusyMark")->isVisible());

    ASSERT_TRUE(Settle());
    EXPECT_GE(clock.elapsed(), 450);
    // The main thread ran all along: about fifty ticks in half a second, none of them late by much.
    EXPECT_GE(heartbeat.Ticks(), 25);
    EXPECT_LT(heartbeat.LongestGapMs(), 150);
    EXPECT_EQ(main->SocialTab().Items().size(), 1);
    EXPECT_FALSE(InputHold::Instance().IsMarkShown());
    EXPECT_FALSE(Node("BusyMark")->isVisible());

    // Released, the next tap works.
    Click(Bar("1"));
    EXPECT_FALSE(SocialShown());
    EXPECT_GT(server.CallCount("getInfo"), infosBefore + 1) << "the held tap sent nothing, this one did";
}

TEST_F(AwaitedCallsTest, TheSocialTabsThreeCallsAreInFlightAtOnce)
{
    // Each call waits until all three have arrived: sent one after another, the first would wait
    // alone and give up.
    std::mutex mutex;
    std::condition_variable arrived;
    int inFlight = 0, most = 0;
    auto together = [&](auto* reply) {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inFlight);
        arrived.notify_all();
        const bool all = arrived.wait_for(lock, 2s, [&] { return most >= 3; });
        --inFlight;
        (void)reply;
        return all ? grpc::Status::OK : grpc::Status(grpc::StatusCode::ABORTED, "alone");
    };
    server.SetHandler<Void, UserPage>("myFollowee", [&](const Void&, UserPage* reply) { return together(reply); });
    server.SetHandler<Void, AccountInfo>("getInfo", [&](const Void&, AccountInfo* reply) {
        reply->set_name("并发");
        return together(reply);
    });
    server.SetHandler<Void, Num>("myFollower", [&](const Void&, Num* reply) {
        reply->set_value(3);
        return together(reply);
    });

    QElapsedTimer clock;
    clock.start();
    Click(Bar("4"));
    EXPECT_EQ(most, 3);
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(TextOf(FormNode("MainForm", "Content/MainSocialTab/Me/Name")), "并发");
    EXPECT_EQ(TextOf(FormNode("MainForm", "Content/MainSocialTab/Me/Figures/Followers/Value")), "3");
}

TEST_F(AwaitedCallsTest, AServerThatStopsAnsweringCostsOneDeadlineATapAndTheSecondGivesTheChannelUp)
{
    RpcComponent::SetCallTimeout(400ms);
    server.SetHangAll(true);
    const RpcChannel* channel = rpc.AccountClient().Channel();
    Heartbeat heartbeat;

    // Three calls, each its own deadline apart, end together at the first one's.
    QElapsedTimer clock;
    clock.start();
    Click(Bar("4"));
    const qint64 social = clock.elapsed();
    EXPECT_GE(social, 350);
    EXPECT_LT(social, 750) << "one deadline, not three";
    EXPECT_LT(heartbeat.LongestGapMs(), 150) << "frames ran while the tap waited";
    EXPECT_EQ(rpc.AccountClient().Channel(), channel) << "one stalled tap may be a hiccup";

    // The next tap stalls too: one deadline again, and the ready-looking channel is given up.
    clock.restart();
    Click(Bar("1"));
    EXPECT_LT(clock.elapsed(), 750);
    EXPECT_NE(rpc.AccountClient().Channel(), channel) << "timed out twice in a row: a new channel";
    EXPECT_TRUE(Log::LastLines(50).join('\n').contains("connecting again"));
}

TEST_F(AwaitedCallsTest, CallsThatFollowOneAnotherInATapShareItsDeadline)
{
    // The inbox on a server of the game's protocol alone: a first batch of indexes that answers
    // slowly, then a second one that never does.
    RpcComponent::SetCallTimeout(500ms);
    server.SetHandler("getMessages", [](const google::protobuf::Message& request, google::protobuf::Message* reply,
                                        grpc::ServerContext& context) {
        const int index = static_cast<const Num&>(request).value();
        if (index >= InformationForm::IndexesAtOnce) {
            while (!context.IsCancelled())
                std::this_thread::sleep_for(5ms);
            return grpc::Status(grpc::StatusCode::CANCELLED, "given up");
        }
        std::this_thread::sleep_for(300ms);
        static_cast<MessagePage*>(reply)->mutable_content()->set_content("消息" + std::to_string(index));
        return grpc::Status::OK;
    });
    Click(Bar("4"));
    QElapsedTimer clock;
    clock.start();
    Click(FormNode("MainForm", "Content/MainSocialTab/Header/MessageButton"));
    // 300 ms for the first batch and the second's deadline is what is left of the tap's 500.
    EXPECT_LT(clock.elapsed(), 750) << "the second batch got a deadline of its own";
    InformationForm* inbox = Shown<InformationForm>();
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->Items().size(), InformationForm::IndexesAtOnce) << "what came is shown";
}

TEST_F(AwaitedCallsTest, QuittingCancelsWhatIsInFlightAndEveryAwaitingScreenGoesOn)
{
    server.SetHang("myFollowee", true);
    ClickAtOnce(Bar("4"));
    ASSERT_TRUE(server.WaitForCalls("myFollowee", 1));
    ASSERT_EQ(rpc.InFlight(), 3);
    QElapsedTimer clock;
    clock.start();
    rpc.OnApplicationQuit();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(rpc.InFlight(), 0) << "every awaiting coroutine resumed before the quit went on";
    EXPECT_TRUE(Log::LastLines(20).join('\n').contains("MainSocialTab.OnBecameVisible failed")) << "as CANCELLED";
}

} // namespace
