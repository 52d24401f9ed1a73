/*
 * Measures the server at three depths: the bare order book, order creation through a whole game
 * with its database, and building a stock reply from memory. The two game benchmarks share one
 * world through a global pointer: thread 0 builds and publishes it, the other threads spin until
 * it is set, and thread 0 clears and deletes it after the timed loop. Each run therefore starts
 * from a fresh temporary directory.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "demo/DemoWorld.h"
#include "game/Game.h"
#include "game/OrderBook.h"
#include "rpc/Views.h"

// The matching engine alone: orders around a mid price, so about half of them trade.
static void MatchingEngine(benchmark::State& state)
{
    OrderBook book;
    std::mt19937_64 rng(7);
    std::vector<OrderBook::Fill> fills;
    int64_t id = 0;
    for (auto _ : state) {
        fills.clear();
        auto side = (rng() & 1) ? OrderBook::Side::Buy : OrderBook::Side::Sell;
        // Prices run from 990 to 1010: a remainder of 0 gives 990, 20 gives 1010. What does not
        // trade stays in the book, so later iterations meet the orders left by earlier ones.
        int64_t price = 1000 + static_cast<int64_t>(rng() % 21) - 10;
        book.Submit(++id, 1, side, price, 1 + static_cast<int64_t>(rng() % 100), fills);
        benchmark::DoNotOptimize(fills.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["resting"] = static_cast<double>(book.OrderCount());
}
BENCHMARK(MatchingEngine);

namespace {
struct World
{
    std::string dir;
    std::unique_ptr<Game> game;
    int32_t word = 0;
    std::vector<int32_t> traders;

    World()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a
        // literal.
        char pattern[] = "/tmp/zishi-bench-XXXXXX";
        dir = mkdtemp(pattern);
        ServerConfig cfg;
        cfg.dataDir = dir;
        cfg.claimLimitPerPlayer = 50'000;
        cfg.maxOpenOrdersPerPlayer = 1'000'000;
        cfg.preparingPeriod = std::chrono::milliseconds(0);
        game = std::make_unique<Game>(cfg, dir + "/zishi.db");
        DemoWorld::EnsureTopics(*game);
        for (int i = 0; i < 64; ++i)
            traders.push_back(game->SignIn("1360000" + std::to_string(1000 + i)));
        word = game->SeedStock(traders[0], "基准", 101, "", "");
        for (int i = 0; i < 10; ++i) {
            game->ClaimStock(traders[i], Forms::Claim{word, 100, 5000});
        }
        game->EndPreparing(word);
    }
    ~World()
    {
        // The game goes first, so that it no longer uses the database when its directory is
        // removed.
        game.reset();
        std::filesystem::remove_all(dir);
    }
};
World* g_world = nullptr;
} // namespace

// createOrder through the game with matching and a durable commit before each reply; concurrent
// callers share commits.
static void CreateOrderDurable(benchmark::State& state)
{
    if (state.thread_index() == 0)
        g_world = new World();
    // Benchmark's threads start together; wait for the world.
    while (!__atomic_load_n(&g_world, __ATOMIC_ACQUIRE))
        std::this_thread::yield();
    World& w = *g_world;
    // Buyers come from traders 10 to 63 and sellers from the ten who claimed the word, so the two
    // never coincide. Thread 54 wraps round to trader 10, sharing it with thread 0.
    int32_t me = w.traders[10 + state.thread_index() % 54];
    int32_t holder = w.traders[state.thread_index() % 10];
    std::mt19937 rng(state.thread_index());
    int64_t ok = 0;
    for (auto _ : state) {
        bool sell = rng() & 1;
        Forms::Order f{w.word, sell ? 0 : 1, 95 + static_cast<int64_t>(rng() % 11),
                       1 + static_cast<int64_t>(rng() % 5)};
        ok += w.game->CreateOrder(sell ? holder : me, f) == 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["accepted"] = benchmark::Counter(static_cast<double>(ok), benchmark::Counter::kIsRate);
    if (state.thread_index() == 0) {
        // Set by one thread only, because counters are summed over threads.
        state.counters["commits"] = static_cast<double>(w.game->Transactions());
        g_world = nullptr;
        // Threads meet at a barrier when the timed loop ends, so no call is still using the world
        // here.
        delete &w;
    }
}
BENCHMARK(CreateOrderDurable)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(2.0);

// Building a StockDetail under the read lock, as Stock.getStock does, without the transport.
static void GetStockInMemory(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        auto* w = new World();
        // Odd turns buy at 95 to 99 and even turns sell at 101 to 105, so the two sides never
        // cross.
        for (int i = 0; i < 40; ++i) {
            w->game->CreateOrder(i % 2 ? w->traders[20] : w->traders[1],
                                 Forms::Order{w->word, i % 2, i % 2 ? 95 + i % 5 : 101 + i % 5, 10});
        }
        // Published only after the orders are in, so waiting threads see the finished world.
        __atomic_store_n(&g_world, w, __ATOMIC_RELEASE);
    }
    while (!__atomic_load_n(&g_world, __ATOMIC_ACQUIRE))
        std::this_thread::yield();
    World& w = *g_world;
    for (auto _ : state) {
        pb::StockDetail d;
        Views::Fill(*w.game->GetStock(w.traders[5], w.word), &d);
        benchmark::DoNotOptimize(d.ByteSizeLong());
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        g_world = nullptr;
        delete &w;
    }
}
BENCHMARK(GetStockInMemory)->Threads(1)->Threads(16)->UseRealTime();

BENCHMARK_MAIN();
