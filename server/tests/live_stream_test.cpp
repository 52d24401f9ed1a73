#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "market_ext.grpc.pb.h"
#include "rpc/LiveStream.h"
#include "support/GameWorld.h"
#include "support/RpcWorld.h"

// The live stream: which changes reach which screens, how a stream that is not read keeps only the
// latest values, and the stream over gRPC.
namespace {
namespace ext = zishi::ext::v1;
using namespace std::chrono_literals;

// Two listed words and their players; the hub is read the way a stream reads it, without the network.
struct Market
{
    // Unpaced unless asked: each change goes out as it comes.
    explicit Market(std::chrono::milliseconds pace = 0ms) : w(Paced(pace)) {}
    static ServerConfig Paced(std::chrono::milliseconds pace)
    {
        ServerConfig c = GameWorld::Defaults();
        c.livePaceInterval = pace;
        return c;
    }

    GameWorld w;
    int32_t owner = w.Player(0), seller = w.Player(1), buyer = w.Player(2), viewer = w.Player(3),
            bystander = w.Player(4);
    // Ten holders each, 5,000 shares a holder.
    int32_t a = w.ListedWord(owner, "甲骨", Holders(viewer, 5));
    int32_t b = w.ListedWord(w.Player(20), "乙巳", Holders(w.Player(21), 22));
    LiveHub& hub = w.game->Live();

    // Commands hand their changes to the hub as they return, so Next sees everything before it.
    bool bulk = (w.game->SetBulk(true), true);

    std::vector<int32_t> Holders(int32_t one, int from)
    {
        std::vector<int32_t> h{seller, one};
        for (int i = from; i < from + 8; ++i)
            h.push_back(w.Player(i));
        return h;
    }

    struct Watch
    {
        std::shared_ptr<LiveHub::Subscriber> sub;
        std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
    };

    // A subscriber of `who` with `screen` on it, its first values (read fresh) already taken.
    Watch Watching(int32_t who, Live::Screen screen)
    {
        Watch v;
        v.sub = hub.Subscribe(who, [n = v.wakes] { ++*n; });
        EXPECT_TRUE(hub.SetScreen(v.sub, std::move(screen)));
        Next(v);
        *v.wakes = 0;
        return v;
    }

    // What the subscriber has once the hub sorted everything handed in, as the stream would write it.
    ext::Update Next(Watch& v)
    {
        hub.Drain();
        ext::Update u;
        Live::Pending p;
        if (v.sub->Take(p))
            LiveStream::Fill(*w.game, *v.sub, p, &u);
        return u;
    }

    void Trade(int32_t word, int64_t price, int64_t amount = 100)
    {
        ASSERT_EQ(w.Order(seller, word, 0, price, amount), 0);
        ASSERT_EQ(w.Order(buyer, word, 1, price, amount), 0);
    }
};

std::vector<int32_t> QuoteIds(const ext::Update& u)
{
    std::vector<int32_t> ids;
    for (const auto& q : u.quotes())
        ids.push_back(q.stock_id());
    return ids;
}

TEST(LiveRules, EachChangeReachesTheScreensThatShowIt)
{
    enum Action { TradeA, BidA, TradeB, GiftToViewer, DayEnd };
    struct Case
    {
        const char* what;
        bool ownScreen; // the buyer watches, else the viewer (who holds 甲骨)
        bool openA, openB, rowA, rowB, assets;
        Action action;
        std::vector<bool> quoteA_book_orders_assets_inbox;
    } cases[] = {
        {"a row of the traded word", false, false, false, true, false, false, TradeA, {1, 0, 0, 0, 0}},
        {"a row of another word", false, false, false, false, true, false, TradeA, {0, 0, 0, 0, 0}},
        {"the traded word's page", false, true, false, false, false, false, TradeA, {1, 1, 0, 0, 0}},
        {"another word's page", false, false, true, false, false, false, TradeA, {0, 0, 0, 0, 0}},
        {"a bid that rests: the page's book", false, true, false, false, false, false, BidA, {0, 1, 0, 0, 0}},
        {"a bid that rests: not a row", false, false, false, true, false, false, BidA, {0, 0, 0, 0, 0}},
        {"assets on screen, a held word trades", false, false, false, false, false, true, TradeA, {0, 0, 0, 1, 0}},
        {"assets off screen, a held word trades", false, false, false, false, false, false, TradeA, {0, 0, 0, 0, 0}},
        {"assets on screen, a word not held trades", false, false, false, false, false, true, TradeB, {0, 0, 0, 0, 0}},
        {"a gift: the inbox and the assets", false, false, false, false, false, true, GiftToViewer, {0, 0, 0, 1, 1}},
        {"a gift, assets off screen: the inbox",
         false,
         false,
         false,
         false,
         false,
         false,
         GiftToViewer,
         {0, 0, 0, 0, 1}},
        {"own fill on any screen", true, false, false, false, true, false, TradeA, {0, 0, 1, 0, 0}},
        {"own bid expiring at the day end", true, false, false, false, false, false, DayEnd, {0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Market m;
        if (c.action == DayEnd) {
            ASSERT_EQ(m.w.Order(m.buyer, m.a, 1, 95, 10), 0);
        }
        Live::Screen screen;
        screen.openWord = c.openA ? m.a : c.openB ? m.b : 0;
        if (c.rowA)
            screen.words.push_back(m.a);
        if (c.rowB)
            screen.words.push_back(m.b);
        screen.assets = c.assets;
        Market::Watch v = m.Watching(c.ownScreen ? m.buyer : m.viewer, screen);
        Market::Watch bystander = m.Watching(m.bystander, Live::Screen{m.b, {m.b}, true, 0});

        switch (c.action) {
        case TradeA:
            m.Trade(m.a, 104);
            break;
        case BidA:
            ASSERT_EQ(m.w.Order(m.buyer, m.a, 1, 95, 10), 0);
            break;
        case TradeB:
            m.Trade(m.b, 104);
            break;
        case GiftToViewer:
            ASSERT_EQ(m.w.game->GiveMoney(m.seller, m.viewer, 100'000), 0);
            break;
        case DayEnd:
            m.w.NextDay();
            break;
        }
        const ext::Update u = m.Next(v);
        const auto& want = c.quoteA_book_orders_assets_inbox;
        const std::vector<int32_t> quotes = QuoteIds(u);
        EXPECT_EQ(std::count(quotes.begin(), quotes.end(), m.a), want[0] ? 1 : 0);
        EXPECT_EQ(u.has_book(), want[1]);
        EXPECT_EQ(u.orders_size() > 0, want[2]);
        EXPECT_EQ(u.has_assets(), want[3]);
        EXPECT_EQ(u.has_inbox(), want[4]);
        EXPECT_EQ(*v.wakes, u.ByteSizeLong() > 0 ? 1 : 0) << "one wake, and only with something to send";

        if (want[0]) {
            EXPECT_EQ(u.quotes(0).price(), 104);
        }
        if (want[1] && c.action == TradeA) {
            ASSERT_GT(u.book().trades_size(), 0);
            EXPECT_EQ(u.book().trades(0).price(), 104);
            EXPECT_EQ(u.book().trades(0).type(), 1) << "the buy took the offer";
        }
        if (want[1] && c.action == BidA) {
            ASSERT_EQ(u.book().bids_size(), 1);
            EXPECT_EQ(u.book().bids(0).price(), 95);
            EXPECT_EQ(u.book().bids(0).amount(), 10);
        }
        if (want[2]) {
            const auto& o = u.orders(0);
            EXPECT_EQ(o.stock_id(), m.a);
            EXPECT_EQ(o.name(), "甲骨");
            EXPECT_EQ(o.status(), c.action == DayEnd ? 4 : 2);
            EXPECT_EQ(o.filled(), c.action == DayEnd ? 0 : 100);
        }
        if (want[3]) {
            EXPECT_EQ(u.assets().assets(), m.w.Info(m.viewer).assets);
        }
        if (want[4]) {
            EXPECT_EQ(u.inbox().unread(), 1);
            EXPECT_NE(u.inbox().newest().find("赠送给你70文气"), std::string::npos) << u.inbox().newest();
        }
        if (c.action == TradeA || c.action == BidA || c.action == GiftToViewer) {
            EXPECT_EQ(m.Next(bystander).ByteSizeLong(), 0u) << "a screen of 乙巳 and its own assets";
        }
        m.hub.Unsubscribe(v.sub);
        m.hub.Unsubscribe(bystander.sub);
    }
}

TEST(LiveRules, AScreenIsAnsweredWithItsCurrentValuesAndChangesReadOnlyWhatIsNew)
{
    Market m;
    m.Trade(m.a, 103);
    ASSERT_EQ(m.w.Order(m.viewer, m.a, 0, 110, 200), 0);
    ASSERT_EQ(m.w.game->GiveMoney(m.seller, m.viewer, 100'000), 0);
    Market::Watch v;
    v.sub = m.hub.Subscribe(m.viewer, [n = v.wakes] { ++*n; });
    ASSERT_TRUE(m.hub.SetScreen(v.sub, Live::Screen{m.a, {m.a, m.b, m.b, -5}, true, 0}));
    EXPECT_EQ(*v.wakes, 1) << "woken on the caller's thread";
    ext::Update u = m.Next(v);
    std::vector<int32_t> quotes = QuoteIds(u);
    std::sort(quotes.begin(), quotes.end());
    EXPECT_EQ(quotes, (std::vector<int32_t>{m.a, m.b})) << "each word once, nonsense left out";
    EXPECT_EQ(u.quotes(0).price(), 103);
    ASSERT_EQ(u.book().asks_size(), 1);
    EXPECT_EQ(u.book().asks(0).price(), 110);
    EXPECT_EQ(u.position().stock_id(), m.a);
    EXPECT_EQ(u.position().amount(), 5'000);
    EXPECT_EQ(u.assets().assets(), m.w.Info(m.viewer).assets);
    EXPECT_EQ(u.inbox().unread(), 1);
    const int64_t read = u.inbox().newest_id();

    // The page moves to 乙巳, the rows stay: only the page's book and position are read again, and
    // having read the newest message leaves none unread.
    ASSERT_TRUE(m.hub.SetScreen(v.sub, Live::Screen{m.b, {m.a, m.b}, true, read}));
    u = m.Next(v);
    EXPECT_TRUE(QuoteIds(u).empty()) << "both words were on screen already";
    EXPECT_EQ(u.book().stock_id(), m.b);
    EXPECT_EQ(u.position().stock_id(), m.b);
    EXPECT_EQ(u.position().amount(), 0);
    EXPECT_EQ(u.inbox().unread(), 0);

    // 甲骨 leaves the screen: its trades reach it no more; coming back, it is read fresh.
    ASSERT_TRUE(m.hub.SetScreen(v.sub, Live::Screen{m.b, {m.b}, false, read}));
    m.Next(v);
    m.Trade(m.a, 105);
    EXPECT_EQ(m.Next(v).ByteSizeLong(), 0u);
    ASSERT_TRUE(m.hub.SetScreen(v.sub, Live::Screen{m.b, {m.a, m.b}, false, read}));
    u = m.Next(v);
    ASSERT_EQ(QuoteIds(u), std::vector<int32_t>{m.a});
    EXPECT_EQ(u.quotes(0).price(), 105);

    std::vector<int32_t> tooMany(201);
    std::iota(tooMany.begin(), tooMany.end(), 1);
    EXPECT_FALSE(m.hub.SetScreen(v.sub, Live::Screen{0, tooMany, false, 0})) << "at most 200 rows";
    m.Trade(m.b, 106);
    EXPECT_EQ(QuoteIds(m.Next(v)), std::vector<int32_t>{m.b}) << "a refused screen changes nothing";
}

TEST(LiveRules, WhatIsNotReadIsKeptOnceAWordAndOnceAnOrderLatestFirst)
{
    Market m;
    Market::Watch page = m.Watching(m.viewer, Live::Screen{m.a, {m.a}, true, 0});
    Market::Watch seller = m.Watching(m.seller, Live::Screen{});
    // One sell that fifty buys fill a part of each, then a cheaper one that a buy takes whole.
    ASSERT_EQ(m.w.Order(m.seller, m.a, 0, 104, 4'000), 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(m.w.Order(m.buyer, m.a, 1, 104, 10), 0);
    ASSERT_EQ(m.w.Order(m.seller, m.a, 0, 103, 10), 0);
    ASSERT_EQ(m.w.Order(m.buyer, m.a, 1, 103, 10), 0);

    ext::Update u = m.Next(page);
    EXPECT_EQ(*page.wakes, 1) << "woken once, when the first change came";
    ASSERT_EQ(u.quotes_size(), 1);
    EXPECT_EQ(u.quotes(0).price(), 103);
    EXPECT_EQ(u.quotes(0).volume(), 510);
    EXPECT_EQ(u.book().trades_size(), 20) << "the last twenty trades";
    EXPECT_EQ(u.book().trades(0).price(), 103);
    ASSERT_EQ(u.book().asks_size(), 1);
    EXPECT_EQ(u.book().asks(0).amount(), 3'500);
    EXPECT_TRUE(u.has_assets());

    u = m.Next(seller);
    ASSERT_EQ(u.orders_size(), 2) << "the big sell once, in its latest state, and the small one";
    EXPECT_EQ(u.orders(0).amount(), 4'000);
    EXPECT_EQ(u.orders(0).filled(), 500);
    EXPECT_EQ(u.orders(0).status(), 1);
    EXPECT_EQ(u.orders(0).traded(), 52'000);
    EXPECT_EQ(u.orders(1).status(), 2);
    EXPECT_FALSE(u.lost());

    // More own events than a subscriber keeps: the oldest go, and it hears so.
    Market::Watch buyer = m.Watching(m.buyer, Live::Screen{});
    const size_t keep = m.hub.GetLimits().maxEvents;
    for (size_t i = 0; i < keep + 3; ++i)
        ASSERT_EQ(m.w.Order(m.buyer, m.a, 1, 104, 1), 0);
    u = m.Next(buyer);
    EXPECT_TRUE(u.lost());
    ASSERT_EQ(static_cast<size_t>(u.orders_size()), keep);
    EXPECT_EQ(u.orders(static_cast<int>(keep) - 1).order_id() - u.orders(0).order_id(), static_cast<int64_t>(keep) - 1)
        << "the newest kept, in order";
    EXPECT_FALSE(m.Next(buyer).lost()) << "said once";
}

TEST(LiveRules, RowsBooksAndAssetsGoAtMostOnceAnIntervalTradesOfThePageAndOwnEventsAtOnce)
{
    Market m{250ms};
    EXPECT_EQ(ServerConfig().livePaceInterval, 250ms);
    Market::Watch v = m.Watching(m.viewer, Live::Screen{m.b, {m.a}, true, 0});
    Market::Watch seller = m.Watching(m.seller, Live::Screen{0, {m.a}, false, 0});
    m.Trade(m.a, 101);
    ext::Update u = m.Next(v);
    EXPECT_EQ(QuoteIds(u), std::vector<int32_t>{m.a}) << "the first change of a row goes at once";
    EXPECT_TRUE(u.has_assets()) << "with the assets it moved";
    m.Next(seller);
    m.Trade(m.a, 102);
    EXPECT_EQ(m.Next(v).ByteSizeLong(), 0u) << "the next waits for the interval";
    u = m.Next(seller);
    EXPECT_EQ(u.orders_size(), 1) << "an own order goes at once";
    EXPECT_EQ(QuoteIds(u), std::vector<int32_t>{m.a}) << "and takes the waiting row along";
    ASSERT_EQ(m.w.Order(m.bystander, m.b, 1, 99, 10), 0);
    EXPECT_EQ(m.Next(v).ByteSizeLong(), 0u) << "a bid resting on the page's word waits too";
    m.Trade(m.b, 104);
    u = m.Next(v);
    std::vector<int32_t> quotes = QuoteIds(u);
    std::sort(quotes.begin(), quotes.end());
    EXPECT_EQ(quotes, (std::vector<int32_t>{m.a, m.b})) << "a trade of the page's word goes at once, with the rest";
    EXPECT_EQ(u.quotes(u.quotes(0).stock_id() == m.a ? 0 : 1).price(), 102);
    ASSERT_TRUE(u.has_book());
    ASSERT_EQ(u.book().bids_size(), 1);
    EXPECT_EQ(u.book().bids(0).price(), 99);
    EXPECT_TRUE(u.has_assets());

    // Without anything else, the row goes when its interval is over, with its latest price.
    const auto t0 = std::chrono::steady_clock::now();
    m.Trade(m.a, 105);
    m.Trade(m.a, 106);
    EXPECT_EQ(QuoteIds(m.Next(v)), std::vector<int32_t>{});
    // A timer left by an earlier wait may wake the screen before this interval ends; such a wake
    // finds nothing due, and the row goes at the wake that ends its interval.
    *v.wakes = 0;
    u = {};
    while (u.quotes().empty() && std::chrono::steady_clock::now() - t0 < 2s) {
        if (v.wakes->exchange(0) > 0)
            u = m.Next(v);
        else
            std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(QuoteIds(u), std::vector<int32_t>{m.a});
    EXPECT_EQ(u.quotes(0).price(), 106);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 200ms);
}

TEST(LiveRules, AQuoteCarriesTheDaysVolumeAndTurnoverAcrossARestartUntilTheDayEnds)
{
    Market m;
    m.Trade(m.a, 102, 100);
    m.Trade(m.a, 105, 30);
    auto quote = [&] { return m.w.game->LiveQuotes({m.a}).at(0); };
    EXPECT_EQ(quote().volume, 130);
    EXPECT_EQ(quote().turnover, 102 * 100 + 105 * 30);
    EXPECT_EQ(quote().price, 105);
    m.w.Open();
    EXPECT_EQ(quote().volume, 130) << "from the day's candle";
    EXPECT_EQ(quote().turnover, 102 * 100 + 105 * 30) << "from the day's buy orders";
    m.w.NextDay();
    EXPECT_EQ(quote().volume, 0);
    EXPECT_EQ(quote().turnover, 0);
    EXPECT_EQ(quote().prevClose, 105);
}

TEST(LiveRules, AValueReadFreshIsNeverReplacedByAnOlderOne)
{
    Market m;
    Market::Watch v = m.Watching(m.viewer, Live::Screen{m.a, {m.a}, false, 0});
    m.Trade(m.a, 102);
    const ext::Update u = m.Next(v);
    ASSERT_EQ(u.quotes_size(), 1);
    // A change read before the one just sent, arriving late, as from a command that committed
    // before the screen was read.
    Live::Change late;
    auto old = std::make_shared<Live::Quote>();
    old->stockId = m.a;
    old->price = 101;
    old->seq = 1;
    late.quotes.push_back(old);
    auto oldBook = std::make_shared<Live::Book>();
    oldBook->stockId = m.a;
    oldBook->seq = 1;
    late.books.push_back(oldBook);
    m.hub.Publish(late);
    EXPECT_EQ(m.Next(v).ByteSizeLong(), 0u);
}

// A live stream over gRPC, read on a thread of its own into a queue.
class Stream
{
  public:
    explicit Stream(const std::shared_ptr<grpc::Channel>& channel, bool reading = true)
        : m_stub(ext::Market::NewStub(channel)), m_reading(reading)
    {
        m_stream = m_stub->live(&m_context);
        m_thread = std::thread([this] { Read(); });
    }
    ~Stream()
    {
        m_context.TryCancel();
        Resume();
        m_thread.join();
    }

    bool Show(int32_t open, std::vector<int32_t> words, bool assets = false)
    {
        ext::Screen s;
        s.set_open_word(open);
        for (int32_t w : words)
            s.add_words(w);
        s.set_assets(assets);
        return m_stream->Write(s);
    }

    // The first update, from now on, that `ok` accepts; nullopt after `timeout`.
    std::optional<ext::Update> WaitFor(std::function<bool(const ext::Update&)> ok, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (!m_updates.empty()) {
                ext::Update u = std::move(m_updates.front());
                m_updates.pop_front();
                if (ok(u))
                    return u;
            }
            if (m_ended || m_changed.wait_until(lock, until) == std::cv_status::timeout)
                return std::nullopt;
        }
    }

    grpc::Status End()
    {
        m_stream->WritesDone();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended; });
        return m_status;
    }

    void Resume()
    {
        std::lock_guard lock(m_mutex);
        m_reading = true;
        m_changed.notify_all();
    }
    int Received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

  private:
    void Read()
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_reading; });
        }
        ext::Update u;
        while (m_stream->Read(&u)) {
            std::lock_guard lock(m_mutex);
            ++m_received;
            m_updates.push_back(u);
            m_changed.notify_all();
        }
        grpc::Status status = m_stream->Finish();
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_ended = true;
        m_changed.notify_all();
    }

    std::unique_ptr<ext::Market::Stub> m_stub;
    grpc::ClientContext m_context;
    std::unique_ptr<grpc::ClientReaderWriter<ext::Screen, ext::Update>> m_stream;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ext::Update> m_updates;
    bool m_reading;
    bool m_ended = false;
    int m_received = 0;
    grpc::Status m_status;
    std::thread m_thread;
};

const char* const Host = "127.0.0.167";

struct Served
{
    RpcWorld w{Host};
    int32_t owner = w.Player(0), seller = w.Player(1), buyer = w.Player(2);
    int32_t word = w.ListedWord(owner, "国潮",
                                {seller, w.Player(3), w.Player(4), w.Player(5), w.Player(6), w.Player(7), w.Player(8),
                                 w.Player(9), w.Player(10), w.Player(11)});
    static std::string Phone(int n) { return "1380000" + std::to_string(1000 + n); }
};

auto PriceOf(int32_t word, int64_t price)
{
    return [=](const ext::Update& u) {
        for (const auto& q : u.quotes())
            if (q.stock_id() == word && q.price() == price)
                return true;
        return false;
    };
}

TEST(LiveStream, AnotherPlayersTradeReachesTheOpenPageAndTheTradersWithinASecond)
{
    Served s;
    auto viewerConnection = s.w.SignedIn(Served::Phone(3));
    auto sellerConnection = s.w.SignedIn(Served::Phone(1));
    Stream viewer(viewerConnection.channel), seller(sellerConnection.channel);
    ASSERT_TRUE(viewer.Show(s.word, {s.word}, true));
    ASSERT_TRUE(seller.Show(0, {}));
    auto first = viewer.WaitFor([](const ext::Update&) { return true; }, 2s);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->has_book() && first->has_position() && first->has_assets() && first->has_inbox());
    ASSERT_TRUE(seller.WaitFor([](const ext::Update& u) { return u.has_inbox(); }, 2s));

    ASSERT_EQ(s.w.Order(s.seller, s.word, 0, 105, 100), 0);
    ASSERT_EQ(s.w.Order(s.buyer, s.word, 1, 105, 100), 0);
    auto moved = viewer.WaitFor(PriceOf(s.word, 105), 1s);
    ASSERT_TRUE(moved) << "the page's price within a second";
    EXPECT_GT(moved->committed_us(), 0);
    auto book = moved->has_book() ? moved : viewer.WaitFor([](const ext::Update& u) { return u.has_book(); }, 1s);
    ASSERT_TRUE(book && book->book().trades_size() > 0);
    EXPECT_EQ(book->book().trades(0).price(), 105);
    auto fill =
        seller.WaitFor([](const ext::Update& u) { return u.orders_size() > 0 && u.orders(0).status() == 2; }, 1s);
    ASSERT_TRUE(fill) << "the seller hears its sell filled";
    EXPECT_EQ(fill->orders(0).name(), "国潮");
    EXPECT_EQ(fill->orders(0).amount(), 100);
    EXPECT_EQ(fill->orders(0).price(), 105);
    EXPECT_TRUE(viewer.End().ok());
}

TEST(LiveStream, RefusedWithoutSignInOnceAConnectionAndOverTheLimit)
{
    Served s;
    auto anonymous = s.w.Connect();
    Stream refused(anonymous.channel);
    EXPECT_EQ(refused.End().error_code(), grpc::StatusCode::UNAUTHENTICATED);

    auto c = s.w.SignedIn(Served::Phone(1));
    Stream one(c.channel);
    ASSERT_TRUE(one.Show(0, {s.word}));
    ASSERT_TRUE(one.WaitFor([](const ext::Update&) { return true; }, 2s));
    Stream two(c.channel);
    EXPECT_EQ(two.End().error_code(), grpc::StatusCode::ALREADY_EXISTS);

    std::vector<int32_t> tooMany(201, s.word);
    one.Show(0, tooMany);
    EXPECT_EQ(one.End().error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    Stream again(c.channel);
    ASSERT_TRUE(again.Show(s.word, {})) << "the connection's stream is free again";
    EXPECT_TRUE(again.WaitFor([](const ext::Update& u) { return u.has_book(); }, 2s));
}

TEST(LiveStream, AReaderThatStallsGetsTheLatestValuesAndHoldsNobodyUp)
{
    Served s;
    // A client whose transport takes no more than the protocol's first window, as a phone on a slow
    // link does: what the server may send ahead of its reads is small.
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
    auto slowConnection = s.w.SignedIn(Served::Phone(3), args);
    auto quickConnection = s.w.SignedIn(Served::Phone(0));
    Stream slow(slowConnection.channel, false), quick(quickConnection.channel);
    ASSERT_TRUE(slow.Show(s.word, {s.word}));
    ASSERT_TRUE(quick.Show(s.word, {s.word}));
    auto volume = [&](int64_t v) {
        return [=, word = s.word](const ext::Update& u) {
            return std::any_of(u.quotes().begin(), u.quotes().end(),
                               [&](const ext::Quote& q) { return q.stock_id() == word && q.volume() == v; });
        };
    };
    // A trade at a time, each waited for by the reader that keeps up: far more updates than the
    // transport holds for the one that does not read, each carrying the book and twenty trades.
    constexpr int Trades = 800; // well within the time a stalled connection is allowed
    s.w.game->SetBulk(true);
    for (int i = 1; i <= Trades; ++i) {
        const int64_t price = 100 + i % 7;
        ASSERT_EQ(s.w.Order(s.seller, s.word, 0, price, 1), 0);
        ASSERT_EQ(s.w.Order(s.buyer, s.word, 1, price, 1), 0);
        ASSERT_TRUE(quick.WaitFor(volume(i), 2s)) << "the reader beside it keeps up, trade " << i;
    }
    s.w.game->SetBulk(false);
    // A command is answered while the stalled stream's write waits.
    ASSERT_EQ(s.w.Order(s.buyer, s.word, 1, 100, 1), 0);

    slow.Resume();
    ASSERT_TRUE(slow.WaitFor(volume(Trades), 5s)) << "the latest values arrive";
    EXPECT_GE(quick.Received(), Trades);
    EXPECT_LT(slow.Received(), Trades / 2) << "values it could not take were replaced, not queued";
}

TEST(LiveStream, AReconnectStartsFromTheCurrentValues)
{
    Served s;
    {
        auto c = s.w.SignedIn(Served::Phone(3));
        Stream before(c.channel);
        ASSERT_TRUE(before.Show(s.word, {s.word}));
        ASSERT_TRUE(before.WaitFor([](const ext::Update& u) { return u.has_book(); }, 2s));
    }
    // While the player is away.
    ASSERT_EQ(s.w.Order(s.seller, s.word, 0, 107, 100), 0);
    ASSERT_EQ(s.w.Order(s.buyer, s.word, 1, 107, 100), 0);
    ASSERT_EQ(s.w.Order(s.buyer, s.word, 1, 90, 7), 0);

    auto c = s.w.SignedIn(Served::Phone(3));
    Stream after(c.channel);
    ASSERT_TRUE(after.Show(s.word, {s.word}));
    auto u = after.WaitFor([](const ext::Update& u) { return u.has_book(); }, 2s);
    ASSERT_TRUE(u);
    ASSERT_EQ(u->quotes_size(), 1);
    EXPECT_EQ(u->quotes(0).price(), 107);
    ASSERT_EQ(u->book().bids_size(), 1);
    EXPECT_EQ(u->book().bids(0).price(), 90);
}

} // namespace
