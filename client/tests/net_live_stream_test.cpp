#include <gtest/gtest.h>

#include "net/LiveStream.h"
#include "net/RpcComponent.h"
#include "support/FakeGameServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// The live stream reader: what the screen shows goes out (the latest of it), what the server pushes
// arrives on the main thread merged, and how the stream ends decides whether it opens again.
namespace {
namespace ext = zishi::ext::v1;
using namespace std::chrono_literals;

ext::Update Quote(int32_t word, int64_t price)
{
    ext::Update u;
    ext::Quote* q = u.add_quotes();
    q->set_stock_id(word);
    q->set_price(price);
    return u;
}

ext::Update Order(int64_t id, int64_t filled, int32_t status)
{
    ext::Update u;
    ext::OrderEvent* o = u.add_orders();
    o->set_order_id(id);
    o->set_filled(filled);
    o->set_status(status);
    return u;
}

ext::Screen Showing(int32_t open, std::vector<int32_t> words = {})
{
    ext::Screen s;
    s.set_open_word(open);
    for (int32_t w : words)
        s.add_words(w);
    return s;
}

// Runs the main thread's events until `done` or the timeout.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class LiveStreamTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        server.SetLive(true);
        server.Start();
        rpc.ConnectToServer(server.Target());
        QObject::connect(&rpc.LiveStream(), &LiveStream::Updated, [this](const ext::Update& u) {
            updates.push_back(u);
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }

    std::vector<ext::Screen> Screens() const { return server.Requests<ext::Screen>("live"); }

    FakeGameServer server;
    RpcComponent rpc;
    std::vector<ext::Update> updates;
    bool onMainThread = true;
};

} // namespace

TEST(LiveStreamMerge, EachWordAndOrderOnceInItsNewestStateTheRestReplaced)
{
    ext::Update into = Quote(1, 100);
    *into.add_quotes() = Quote(2, 200).quotes(0);
    into.MergeFrom(Order(7, 10, 1));
    into.mutable_book()->set_stock_id(1);
    into.mutable_assets()->set_assets(5);
    into.set_committed_us(50);

    ext::Update next = Quote(2, 210);
    next.MergeFrom(Quote(3, 300));
    next.MergeFrom(Order(7, 100, 2));
    next.MergeFrom(Order(8, 0, 0));
    next.mutable_book()->set_stock_id(9);
    next.mutable_inbox()->set_unread(4);
    next.set_lost(true);
    next.set_committed_us(40);

    LiveStream::Merge(into, next);
    ASSERT_EQ(into.quotes_size(), 3);
    EXPECT_EQ(into.quotes(0).price(), 100);
    EXPECT_EQ(into.quotes(1).price(), 210) << "replaced where it was";
    EXPECT_EQ(into.quotes(2).price(), 300);
    ASSERT_EQ(into.orders_size(), 2);
    EXPECT_EQ(into.orders(0).filled(), 100);
    EXPECT_EQ(into.orders(0).status(), 2);
    EXPECT_EQ(into.orders(1).order_id(), 8);
    EXPECT_EQ(into.book().stock_id(), 9);
    EXPECT_EQ(into.assets().assets(), 5) << "kept when the next has none";
    EXPECT_EQ(into.inbox().unread(), 4);
    EXPECT_TRUE(into.lost());
    EXPECT_EQ(into.committed_us(), 50);
    LiveStream::Merge(into, ext::Update());
    EXPECT_TRUE(into.lost()) << "a loss is not forgotten by a later update";
}

TEST_F(LiveStreamTest, TheLatestScreenGoesOutAndPushesArriveOnTheMainThreadMerged)
{
    rpc.LiveStream().Show(Showing(5, {5, 6}));
    rpc.StartLiveStream();
    ASSERT_TRUE(server.WaitForLiveStreams(1));
    ASSERT_TRUE(server.WaitForCalls("live", 1));
    EXPECT_EQ(Screens().at(0).open_word(), 5) << "the screen shown before the stream opened";

    for (int32_t open = 10; open < 30; ++open)
        rpc.LiveStream().Show(Showing(open));
    ASSERT_TRUE(Until([&] {
        auto s = Screens();
        return s.back().open_word() == 29;
    }));
    EXPECT_LE(Screens().size(), 21u);

    // The main thread is busy while fifty updates come: it gets them in one delivery, not fifty.
    for (int i = 0; i < 50; ++i) {
        server.PushLive(Quote(5, 100 + i));
        server.PushLive(Order(70, i, 1));
    }
    server.PushLive(Quote(6, 600));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(Until([&] {
        return !updates.empty() && updates.back().quotes_size() > 0 &&
               updates.back().quotes(updates.back().quotes_size() - 1).price() == 600;
    }));
    EXPECT_LE(updates.size(), 3u) << "merged while the main thread could not take them";
    ext::Update all;
    for (const auto& u : updates)
        LiveStream::Merge(all, u);
    ASSERT_EQ(all.quotes_size(), 2);
    EXPECT_EQ(all.quotes(0).price(), 149);
    ASSERT_EQ(all.orders_size(), 1);
    EXPECT_EQ(all.orders(0).filled(), 49);
    EXPECT_TRUE(onMainThread);

    rpc.LiveStream().Stop();
    ASSERT_TRUE(Until([&] { return server.OpenLiveStreams() == 0; }));
    const size_t before = updates.size();
    server.PushLive(Quote(5, 1));
    std::this_thread::sleep_for(200ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(updates.size(), before) << "nothing after Stop";
}

TEST_F(LiveStreamTest, AnEndedStreamOpensAgainWithTheCurrentScreenAServerWithoutItIsLeftAlone)
{
    rpc.LiveStream().Show(Showing(3));
    rpc.StartLiveStream();
    ASSERT_TRUE(server.WaitForCalls("live", 1));
    rpc.LiveStream().Show(Showing(4, {8}));
    ASSERT_TRUE(server.WaitForCalls("live", 2));

    server.EndLive(grpc::Status(grpc::StatusCode::UNAVAILABLE, "restarting"));
    ASSERT_TRUE(Until([&] { return server.OpenLiveStreams() == 0; }));
    ASSERT_TRUE(Until([&] { return server.CallCount("live") >= 3; }, 3s)) << "opened again";
    EXPECT_EQ(Screens().back().open_word(), 4);
    ASSERT_EQ(Screens().back().words_size(), 1);
    EXPECT_TRUE(rpc.LiveStream().IsRunning());
    server.PushLive(Quote(4, 44));
    ASSERT_TRUE(Until([&] { return !updates.empty(); }));
    EXPECT_EQ(updates.back().quotes(0).price(), 44);

    // A server without the stream answers UNIMPLEMENTED once, and is never asked again.
    server.SetLive(false);
    server.EndLive(grpc::Status(grpc::StatusCode::UNAVAILABLE, "restarting"));
    ASSERT_TRUE(Until([&] { return rpc.LiveStream().IsUnsupported(); }, 3s));
    EXPECT_FALSE(rpc.LiveStream().IsRunning());
    server.SetLive(true);
    const size_t calls = server.CallCount("live");
    std::this_thread::sleep_for(1200ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.OpenLiveStreams(), 0u);
    EXPECT_EQ(server.CallCount("live"), calls);

    // Disconnecting ends a stream for good too.
    rpc.StartLiveStream();
    ASSERT_TRUE(server.WaitForLiveStreams(1));
    rpc.Disconnect();
    ASSERT_TRUE(Until([&] { return server.OpenLiveStreams() == 0; }));
    EXPECT_FALSE(rpc.LiveStream().IsRunning());
}
