#include <gtest/gtest.h>

#include "data/LiveMarket.h"
#include "net/LiveStream.h"
#include "net/RpcComponent.h"
#include "support/FakeGameServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <numeric>
#include <thread>
#include <tuple>

// The live market the screens read: what they show becomes the player's screen, what the stream
// brings is announced at most four times a second, own fills and expiries are told at once.
namespace {
namespace ext = zishi::ext::v1;
using namespace std::chrono_literals;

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

void Pump(std::chrono::milliseconds d)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < d.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
}

ext::Update Quote(int32_t word, int64_t price, int64_t volume = 0)
{
    ext::Update u;
    ext::Quote* q = u.add_quotes();
    q->set_stock_id(word);
    q->set_price(price);
    q->set_volume(volume);
    return u;
}

ext::OrderEvent Order(int32_t type, int64_t price, int64_t amount, int64_t filled, int64_t traded, int32_t status)
{
    ext::OrderEvent o;
    o.set_order_id(1);
    o.set_name("国潮");
    o.set_type(type);
    o.set_price(price);
    o.set_amount(amount);
    o.set_filled(filled);
    o.set_traded(traded);
    o.set_status(status);
    return o;
}

} // namespace

TEST(LiveMarketText, OwnOrdersAsThePlayerReadsThem)
{
    struct Case
    {
        ext::OrderEvent order;
        int64_t before;
        const char* text;
    } cases[] = {
        {Order(1, 260, 100, 100, 25'400, 2), 0, "买入 国潮 100字 @0.254 已成交"},
        {Order(0, 250, 100, 40, 10'000, 1), 0, "卖出 国潮 40/100字 @0.25 部分成交"},
        {Order(0, 250, 100, 40, 10'000, 1), 40, ""}, // heard already
        {Order(1, 254, 100, 0, 0, 4), 0, "买入 国潮 100字 @0.254 已过期"},
        {Order(1, 254, 100, 30, 7'620, 4), 30, "买入 国潮 30/100字 @0.254 已过期"},
        {Order(1, 254, 100, 0, 0, 0), 0, ""},      // placed
        {Order(1, 254, 100, 10, 2'540, 3), 0, ""}, // the player cancelled it
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiveMarket::OrderText(c.order, c.before).toStdString(), c.text);
    ext::ClaimEvent claim;
    claim.set_name("国潮");
    claim.set_amount(5000);
    claim.set_state(1);
    EXPECT_EQ(LiveMarket::ClaimText(claim).toStdString(), "申购 国潮 5000字 已交割");
    claim.set_state(0);
    EXPECT_TRUE(LiveMarket::ClaimText(claim).isEmpty());
}

TEST(LiveMarket, AnnouncesAtMostFourTimesASecondWithTheLatestValues)
{
    LiveMarket live;
    live.Reset(0);
    std::vector<QSet<int32_t>> announced;
    std::vector<int64_t> prices;
    QObject::connect(&live, &LiveMarket::QuotesChanged, [&](const QSet<int32_t>& words) {
        announced.push_back(words);
        prices.push_back(live.QuoteOf(7)->price());
    });
    // Fifty updates over a second.
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 50; ++i) {
        live.Apply(Quote(7, 100 + i));
        Pump(20ms);
    }
    Pump(300ms);
    const double seconds = static_cast<double>(t.elapsed()) / 1000.0;
    EXPECT_GE(announced.size(), 3u);
    EXPECT_LE(static_cast<double>(announced.size()), 4 * seconds + 1) << "at most every 250 ms";
    EXPECT_EQ(announced.front(), QSet<int32_t>{7});
    EXPECT_EQ(prices.back(), 149) << "the last announcement has the latest price";

    // The first change after a quiet spell is announced at once; another word's with it.
    Pump(300ms);
    announced.clear();
    live.Apply(Quote(7, 120, 1));
    live.Apply(Quote(8, 5));
    Pump(5ms);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], (QSet<int32_t>{7, 8}));
    EXPECT_EQ(live.QuoteOf(7)->volume(), 1);
}

TEST(LiveMarket, OwnEventsAreToldAtOnceAndKeptAsTheInboxOfTheirAccount)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("live-notices.json");
    LiveMarket live;
    live.SetNoticesFile(file);
    live.Reset(41);
    std::vector<QString> told;
    std::vector<int> unread;
    int own = 0;
    QObject::connect(&live, &LiveMarket::NoticeAdded, [&](const QString& text) { told.push_back(text); });
    QObject::connect(&live, &LiveMarket::InboxChanged, [&](int n) { unread.push_back(n); });
    QObject::connect(&live, &LiveMarket::OwnChanged, [&] { ++own; });

    ext::Update u;
    *u.add_orders() = Order(0, 250, 100, 40, 10'000, 1);
    u.mutable_inbox()->set_unread(2);
    live.Apply(u);
    ASSERT_EQ(told.size(), 1u) << "told at once, before any announcement";
    EXPECT_EQ(told[0].toStdString(), "卖出 国潮 40/100字 @0.25 部分成交");
    live.Apply(u);
    EXPECT_EQ(told.size(), 1u) << "the same fill twice is told once";
    ext::Update done;
    *done.add_orders() = Order(0, 250, 100, 100, 25'000, 2);
    live.Apply(done);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].toStdString(), "卖出 国潮 100字 @0.25 已成交");
    EXPECT_EQ(own, 3);
    ASSERT_TRUE(Until([&] { return !unread.empty(); }));
    EXPECT_EQ(live.Unread(), 2 + 2) << "two messages and two notices";

    // Kept for that account across a restart; another account has its own.
    LiveMarket again;
    again.SetNoticesFile(file);
    again.Reset(41);
    ASSERT_EQ(again.Notices().size(), 2u);
    EXPECT_EQ(again.Notices()[1].text, told[1]);
    EXPECT_EQ(again.Unread(), 2);
    again.MarkRead(9);
    EXPECT_EQ(again.Unread(), 0);
    EXPECT_TRUE(QFileInfo(file).permissions() ==
                (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser))
        << "the player's alone";
    LiveMarket other;
    other.SetNoticesFile(file);
    other.Reset(42);
    EXPECT_TRUE(other.Notices().empty());
    LiveMarket third;
    third.SetNoticesFile(file);
    third.Reset(41);
    EXPECT_EQ(third.Unread(), 0) << "read stays read";
}

TEST(LiveMarket, WhatTheScreensShowIsOneScreenOnTheStream)
{
    FakeGameServer server;
    server.SetLive(true);
    server.Start();
    RpcComponent rpc;
    rpc.ConnectToServer(server.Target());
    LiveMarket live;
    live.Reset(0);
    live.Attach(&rpc.LiveStream());
    rpc.StartLiveStream();
    ASSERT_TRUE(server.WaitForLiveStreams(1));

    QObject list, tab, home;
    live.ShowRows(&list, {1, 2, 3});
    live.ShowRows(&tab, {3, 4});
    live.ShowWord(2);
    live.ShowAssets(&home, true);
    auto last = [&] {
        auto screens = server.Requests<ext::Screen>("live");
        return screens.empty() ? ext::Screen() : screens.back();
    };
    ASSERT_TRUE(Until([&] { return last().open_word() == 2 && last().assets(); }));
    ext::Screen shown = last();
    std::vector<int32_t> words(shown.words().begin(), shown.words().end());
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<int32_t>{1, 3, 4})) << "each once, the open word apart";

    live.ShowRows(&list, {});
    live.HideWord(9); // another page's word: this one stays
    live.ShowAssets(&home, false);
    ASSERT_TRUE(Until([&] { return !last().assets(); }));
    EXPECT_EQ(last().open_word(), 2);
    shown = last();
    words.assign(shown.words().begin(), shown.words().end());
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<int32_t>{3, 4}));

    // What the stream brings reaches the screens without anyone asking.
    std::vector<int32_t> pages;
    QObject::connect(&live, &LiveMarket::PageChanged, [&](int32_t word) { pages.push_back(word); });
    ext::Update u = Quote(2, 333);
    u.mutable_book()->set_stock_id(2);
    u.mutable_book()->add_bids()->set_price(330);
    u.mutable_position()->set_stock_id(2);
    u.mutable_position()->set_amount(100);
    server.PushLive(u);
    ASSERT_TRUE(Until([&] { return !pages.empty(); }));
    EXPECT_EQ(pages[0], 2);
    ASSERT_TRUE(live.BookOf(2));
    EXPECT_EQ(live.BookOf(2)->bids(0).price(), 330);
    EXPECT_EQ(live.PositionOf(2)->amount(), 100);
    EXPECT_EQ(live.QuoteOf(2)->price(), 333);
    EXPECT_EQ(live.BookOf(3), nullptr);

    std::vector<int32_t> more(250);
    std::iota(more.begin(), more.end(), 100);
    live.ShowRows(&list, more);
    ASSERT_TRUE(Until([&] { return last().words_size() > 2; }));
    EXPECT_EQ(static_cast<size_t>(last().words_size()), LiveMarket::MaxWords) << "no more than the server takes";
    rpc.Disconnect();
}
