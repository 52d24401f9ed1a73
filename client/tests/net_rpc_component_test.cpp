#include <gtest/gtest.h>

#include "core/Constant.h"
#include "engine/Log.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "support/Await.h"
#include "support/FakeGameServer.h"

#include <google/protobuf/util/message_differencer.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace svc = com::brindlecove::grpc::service;
using namespace std::chrono_literals;

namespace {

// Records the component's events with the thread each was raised on.
class EventLog
{
  public:
    // The handlers capture this and may run on another thread, so they are added in the body, when
    // the mutex and the containers below already exist. Token 0 belongs to connected, 1 to error
    // and 2 to disconnected; the destructor depends on that order.
    explicit EventLog(RpcComponent& rpc) : m_Rpc(rpc)
    {
        m_Tokens[0] = rpc.OnConnected.Add([this] { Record("connected"); });
        m_Tokens[1] = rpc.OnError.Add([this] { Record("error"); });
        m_Tokens[2] = rpc.OnDisconnected.Add([this] { Record("disconnected"); });
    }

    // The component outlives this log, and its watcher may still be raising.
    ~EventLog()
    {
        m_Rpc.OnConnected.Remove(m_Tokens[0]);
        m_Rpc.OnError.Remove(m_Tokens[1]);
        m_Rpc.OnDisconnected.Remove(m_Tokens[2]);
    }

    // Hands out a copy made under the lock, so a test can compare it while the watcher goes on
    // appending.
    std::vector<std::string> Events() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Events;
    }

    // The count covers the whole life of the log, not the time since the last wait: a test that
    // has seen one event and expects two more waits for 3. Returns false if the total is still
    // short at the timeout.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = 10s) const
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, timeout, [&] { return m_Events.size() >= count; });
    }

    // m_Main is the thread that built the log, which is the one running the test body, so an event
    // raised from inside ConnectToServer or a call on that thread turns this true.
    bool AnyOnMainThread() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Threads.count(m_Main) > 0;
    }

  private:
    void Record(const char* event)
    {
        {
            // Event and thread id go in under one lock, so a waiter that sees the count also finds
            // the thread.
            std::lock_guard lock(m_Mutex);
            m_Events.emplace_back(event);
            m_Threads.insert(std::this_thread::get_id());
        }
        m_Changed.notify_all();
    }

    RpcComponent& m_Rpc;
    RpcEvent::Token m_Tokens[3] = {};
    const std::thread::id m_Main = std::this_thread::get_id();
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::vector<std::string> m_Events;
    std::set<std::thread::id> m_Threads;
};

using Events = std::vector<std::string>;

// The text must follow "] " directly and end the line, so the search ignores the prefix but stays
// exact: "rpc connected" does not match a line ending in "] rpc disconnected".
bool LogHas(const QString& line)
{
    for (const QString& l : Log::LastLines(2000)) {
        if (l.endsWith(QStringLiteral("] ") + line))
            return true;
    }
    return false;
}

// After a wait long enough for a late event to show up, nothing more was raised.
void ExpectQuiet(const EventLog& events, std::size_t count)
{
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(events.Events().size(), count) << "late events";
}

class RpcComponentTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The history is shared by the whole process; a "rpc connected" line from an earlier test
        // would otherwise satisfy LogHas in the next one.
        Log::ClearHistory();
        server.Start();
    }

    svc::AccountInfo GetInfo() { return Await(rpc.AccountClient().getInfo(svc::Void())); }

    // Members are destroyed in reverse order, and here that matters: the log unsubscribes while
    // the component still exists, and the component goes before the server.
    FakeGameServer server;
    RpcComponent rpc;
    EventLog events{rpc};
};

} // namespace

TEST_F(RpcComponentTest, ConnectReportsReadyOnceOffTheMainThread)
{
    svc::AccountInfo info;
    info.set_id(7);
    info.set_balance(2'000'000);
    server.SetReply("getInfo", info);

    rpc.ConnectToServer(server.Target());
    EXPECT_TRUE(LogHas("rpc connecting"));
    // The connect returns before the channel is ready, and the call below must still be answered
    // rather than fail because it came too early.
    EXPECT_FALSE(rpc.IsConnected());

    EXPECT_EQ(GetInfo().balance(), 2'000'000);
    ASSERT_TRUE(events.WaitFor(1));
    EXPECT_EQ(GetInfo().id(), 7);
    ExpectQuiet(events, 1);
    EXPECT_EQ(events.Events(), Events{"connected"});
    EXPECT_TRUE(rpc.IsConnected());
    EXPECT_TRUE(LogHas("rpc connected"));
    EXPECT_FALSE(events.AnyOnMainThread());
}

// No connected event comes first here: the watcher reports the failed attempt as error and then
// shuts the channel down, so the flag stays false and the last call throws as well.
TEST_F(RpcComponentTest, UnreachableServerErrorsThenShutsDown)
{
    rpc.ConnectToServer(TestHost::Target(TestHost::ClosedPort));
    try {
        GetInfo();
        FAIL() << "call on an unreachable server returned";
    } catch (const RpcError& e) {
        EXPECT_EQ(e.Code(), grpc::StatusCode::UNAVAILABLE);
        EXPECT_EQ(e.Method(), "/com.brindlecove.grpc.service.Account/getInfo");
    }
    ASSERT_TRUE(events.WaitFor(2));
    ExpectQuiet(events, 2);
    EXPECT_EQ(events.Events(), (Events{"error", "disconnected"}));
    EXPECT_FALSE(events.AnyOnMainThread());
    EXPECT_FALSE(rpc.IsConnected());
    EXPECT_FALSE(rpc.IsWatching());
    EXPECT_TRUE(LogHas("rpc error"));
    EXPECT_TRUE(LogHas("rpc disconnected"));
    EXPECT_THROW(GetInfo(), RpcError);
}

TEST_F(RpcComponentTest, ServerGoingAwayShutsTheChannelAndReconnectWorks)
{
    rpc.ConnectToServer(server.Target());
    GetInfo();
    ASSERT_TRUE(events.WaitFor(1));

    server.Stop();
    // One connected from before plus the error and disconnected caused by the stop make 3.
    ASSERT_TRUE(events.WaitFor(3));
    EXPECT_EQ(events.Events(), (Events{"connected", "error", "disconnected"}));
    EXPECT_FALSE(events.AnyOnMainThread());
    // Cleared only by the next connect, so the shell can tell "was signed in".
    EXPECT_TRUE(rpc.IsConnected());
    EXPECT_FALSE(rpc.IsWatching());

    server.Start();
    // The shut-down channel stays down even though the server is back.
    try {
        GetInfo();
        FAIL() << "call on a shut-down channel returned";
    } catch (const RpcError& e) {
        EXPECT_EQ(e.Code(), grpc::StatusCode::UNAVAILABLE);
    }

    rpc.ConnectToServer(server.Target());
    EXPECT_FALSE(rpc.IsConnected());
    GetInfo();
    ASSERT_TRUE(events.WaitFor(4));
    ExpectQuiet(events, 4);
    EXPECT_EQ(events.Events().back(), "connected");
    EXPECT_TRUE(rpc.IsConnected());
}

TEST_F(RpcComponentTest, ConnectingAgainReplacesChannelAndClients)
{
    rpc.ConnectToServer(server.Target());
    GetInfo();
    ASSERT_TRUE(events.WaitFor(1));

    rpc.ConnectToServer(server.Target());
    // The old, connected channel is shut down: its loop reports that, and only that, before the
    // connect returns, so nothing of it can arrive once the new channel is in use.
    EXPECT_EQ(events.Events(), (Events{"connected", "disconnected"}));
    EXPECT_FALSE(rpc.IsConnected());

    GetInfo();
    ASSERT_TRUE(events.WaitFor(3));
    ExpectQuiet(events, 3);
    EXPECT_EQ(events.Events(), (Events{"connected", "disconnected", "connected"}));

    // Each channel is its own connection; the server binds a signed-in player to one.
    const auto calls = server.Calls("getInfo");
    // One getInfo went out per channel. The size is asserted since the next line indexes both
    // entries; a reused connection would show the same peer twice.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].peer, calls[1].peer);
}

// Unlike the replaced channel in the test above, this first one has not reported connected, so
// dropping it must raise nothing: the single event is the second channel's connected.
TEST_F(RpcComponentTest, ChannelThatNeverBecameReadyIsDroppedQuietly)
{
    rpc.ConnectToServer(TestHost::Target(TestHost::ClosedPort));
    EXPECT_TRUE(rpc.IsWatching());
    rpc.ConnectToServer(server.Target());
    GetInfo();
    ASSERT_TRUE(events.WaitFor(1));
    ExpectQuiet(events, 1);
    EXPECT_EQ(events.Events(), Events{"connected"});
    EXPECT_FALSE(LogHas("rpc disconnected"));
}

// A handler may only log, set flags or shut down; but even a connect from inside one, on the
// watcher thread of the very channel it replaces, must neither wait for that thread nor join it.
TEST_F(RpcComponentTest, ReplacingAChannelFromItsOwnWatcherThread)
{
    rpc.ConnectToServer(server.Target());
    GetInfo();
    ASSERT_TRUE(events.WaitFor(1));

    std::promise<std::thread::id> replaced;
    // Only the first error may replace the channel: a second set_value on the promise would throw.
    std::atomic<bool> once{false};
    const RpcEvent::Token token = rpc.OnError.Add([&] {
        if (once.exchange(true))
            return;
        rpc.ConnectToServer(server.Target());
        replaced.set_value(std::this_thread::get_id());
    });
    server.Stop();
    auto done = replaced.get_future();
    // The bounded wait turns a deadlock in the handler into a failed test instead of a run that
    // hangs.
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready) << "the connect inside the handler hung";
    EXPECT_NE(done.get(), std::this_thread::get_id());
    // The handler refers to locals of this test while rpc outlives them, so it has to go before
    // the body ends.
    rpc.OnError.Remove(token);

    server.Start();
    EXPECT_FALSE(rpc.IsConnected());
    GetInfo();
    ASSERT_TRUE(events.WaitFor(3));
    ExpectQuiet(events, 3);
    // Retired inside its own report, the old channel says nothing more: not even its shutdown.
    EXPECT_EQ(events.Events(), (Events{"connected", "error", "connected"}));
    EXPECT_TRUE(rpc.IsConnected());
}

TEST_F(RpcComponentTest, QuitShutsDownOnlyAConnectedChannel)
{
    rpc.OnApplicationQuit();
    rpc.ConnectToServer(server.Target());
    rpc.OnApplicationQuit(); // not connected yet: nothing happens
    GetInfo();
    ASSERT_TRUE(events.WaitFor(1));

    // Quitting clears the flag by the time it returns, whereas losing the server in the test
    // further up leaves it true.
    rpc.OnApplicationQuit();
    EXPECT_FALSE(rpc.IsConnected());
    ASSERT_TRUE(events.WaitFor(2));
    ExpectQuiet(events, 2);
    EXPECT_EQ(events.Events(), (Events{"connected", "disconnected"}));
    EXPECT_THROW(GetInfo(), RpcError);

    rpc.OnApplicationQuit(); // already down: harmless
    ExpectQuiet(events, 2);
}

TEST_F(RpcComponentTest, DeadlineEndsACallTheServerNeverAnswers)
{
    const auto saved = RpcComponent::CallTimeout();
    RpcComponent::SetCallTimeout(300ms);
    server.SetHang("getStock", true);
    rpc.ConnectToServer(server.Target());

    const auto start = std::chrono::steady_clock::now();
    try {
        svc::Num id;
        id.set_value(1);
        Await(rpc.StockClient().getStock(id));
        FAIL() << "call on a hanging server returned";
    } catch (const RpcError& e) {
        EXPECT_EQ(e.Code(), grpc::StatusCode::DEADLINE_EXCEEDED);
        EXPECT_EQ(e.Method(), "/com.brindlecove.grpc.service.Stock/getStock");
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 3s);
    RpcComponent::SetCallTimeout(saved);

    // The channel itself is fine: the next call is answered.
    server.SetHang("getStock", false);
    svc::Num id;
    id.set_value(2);
    EXPECT_NO_THROW(Await(rpc.StockClient().getStock(id)));
}

TEST_F(RpcComponentTest, CallsBeforeAnyConnectThrow)
{
    EXPECT_THROW(GetInfo(), RpcError);
    EXPECT_THROW(Await(rpc.OrderClient().listOrder(svc::Pager())), RpcError);
    EXPECT_EQ(server.CallOrder().size(), 0u);
}

TEST_F(RpcComponentTest, RepliesAndRequestsTravelIntact)
{
    using google::protobuf::util::MessageDifferencer;
    svc::StockDetail detail;
    detail.mutable_stock()->set_id(11);
    detail.mutable_stock()->set_name("春");
    detail.set_myamount(30);
    detail.add_pricelist()->set_price(1200);
    server.SetReply("getStock", detail);
    server.QueueStatus("createOrder", grpc::Status(grpc::StatusCode::INTERNAL, "book closed"));
    svc::Code rejected;
    rejected.set_code(Constant::StockPriceUpLimit);
    server.SetReply("createOrder", rejected);

    rpc.ConnectToServer(server.Target());
    svc::Num id;
    id.set_value(11);
    EXPECT_TRUE(MessageDifferencer::Equals(Await(rpc.StockClient().getStock(id)), detail));

    svc::CreateOrderForm order;
    order.set_stockid(11);
    order.set_type(1);
    order.set_price(1'250);
    order.set_amount(4);
    try {
        Await(rpc.OrderClient().createOrder(order));
        FAIL() << "failed call returned";
    } catch (const RpcError& e) {
        EXPECT_EQ(e.Code(), grpc::StatusCode::INTERNAL);
        EXPECT_EQ(e.Message(), "book closed");
        EXPECT_NE(std::string(e.what()).find("/com.brindlecove.grpc.service.Order/createOrder"), std::string::npos);
    }
    EXPECT_EQ(Await(rpc.OrderClient().createOrder(order)).code(), Constant::StockPriceUpLimit);

    const auto orders = server.Requests<svc::CreateOrderForm>("createOrder");
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_TRUE(MessageDifferencer::Equals(orders[1], order));
    EXPECT_EQ(server.Requests<svc::Num>("getStock").at(0).value(), 11);
}

// Every wrapper reaches its own method and names it in its error.
TEST_F(RpcComponentTest, EveryMethodCallsItsOwnRemoteMethod)
{
    struct Case
    {
        const char* path;
        std::function<void(RpcComponent&)> call;
    };
    const std::vector<Case> cases = {
        {"Account/auth", [](RpcComponent& r) { Await(r.AccountClient().auth({})); }},
        {"Account/getInfo", [](RpcComponent& r) { Await(r.AccountClient().getInfo({})); }},
        {"Account/verifyReward", [](RpcComponent& r) { Await(r.AccountClient().verifyReward({})); }},
        {"Account/doWatch", [](RpcComponent& r) { Await(r.AccountClient().doWatch({})); }},
        {"Account/unWatch", [](RpcComponent& r) { Await(r.AccountClient().unWatch({})); }},
        {"Account/myWatch", [](RpcComponent& r) { Await(r.AccountClient().myWatch({})); }},
        {"Account/myHolding", [](RpcComponent& r) { Await(r.AccountClient().myHolding({})); }},
        {"Account/myClaim", [](RpcComponent& r) { Await(r.AccountClient().myClaim({})); }},
        {"Account/myBonus", [](RpcComponent& r) { Await(r.AccountClient().myBonus({})); }},
        {"Account/searchUser", [](RpcComponent& r) { Await(r.AccountClient().searchUser({})); }},
        {"Account/getRanking", [](RpcComponent& r) { Await(r.AccountClient().getRanking({})); }},
        {"Account/follow", [](RpcComponent& r) { Await(r.AccountClient().follow({})); }},
        {"Account/unFollow", [](RpcComponent& r) { Await(r.AccountClient().unFollow({})); }},
        {"Account/myFollowee", [](RpcComponent& r) { Await(r.AccountClient().myFollowee({})); }},
        {"Account/myFollower", [](RpcComponent& r) { Await(r.AccountClient().myFollower({})); }},
        {"Account/giveMoney", [](RpcComponent& r) { Await(r.AccountClient().giveMoney({})); }},
        {"Account/getMessages", [](RpcComponent& r) { Await(r.AccountClient().getMessages({})); }},
        {"Account/getUser", [](RpcComponent& r) { Await(r.AccountClient().getUser({})); }},
        {"Stock/getStock", [](RpcComponent& r) { Await(r.StockClient().getStock({})); }},
        {"Stock/getStockTopic", [](RpcComponent& r) { Await(r.StockClient().getStockTopic({})); }},
        {"Stock/searchStock", [](RpcComponent& r) { Await(r.StockClient().searchStock({})); }},
        {"Stock/createStock", [](RpcComponent& r) { Await(r.StockClient().createStock({})); }},
        {"Stock/editStock", [](RpcComponent& r) { Await(r.StockClient().editStock({})); }},
        {"Stock/claimStock", [](RpcComponent& r) { Await(r.StockClient().claimStock({})); }},
        {"Topic/boardStatistic", [](RpcComponent& r) { Await(r.TopicClient().boardStatistic({})); }},
        {"Topic/getTopicStock", [](RpcComponent& r) { Await(r.TopicClient().getTopicStock({})); }},
        {"Topic/getAllTopicInfo", [](RpcComponent& r) { Await(r.TopicClient().getAllTopicInfo({})); }},
        {"Order/listStockOrder", [](RpcComponent& r) { Await(r.OrderClient().listStockOrder({})); }},
        {"Order/listOrder", [](RpcComponent& r) { Await(r.OrderClient().listOrder({})); }},
        {"Order/createOrder", [](RpcComponent& r) { Await(r.OrderClient().createOrder({})); }},
    };
    rpc.ConnectToServer(server.Target());
    for (const Case& c : cases) {
        const std::string path = std::string("/com.brindlecove.grpc.service.") + c.path;
        server.ClearRequests();
        EXPECT_NO_THROW(c.call(rpc)) << path;
        EXPECT_EQ(server.CallOrder(), std::vector<std::string>{FakeGameServer::MethodName(path)}) << path;

        server.SetStatus(path, grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "no"));
        try {
            c.call(rpc);
            ADD_FAILURE() << path << " did not throw";
        } catch (const RpcError& e) {
            EXPECT_EQ(e.Method(), path);
            EXPECT_EQ(e.Code(), grpc::StatusCode::PERMISSION_DENIED);
        }
    }
}
