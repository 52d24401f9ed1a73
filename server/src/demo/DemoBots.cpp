/*
 * Drives the demo players from a single background thread that picks a random bot, lets it do one
 * thing through Game and then sleeps. Start launches the thread, and Stop, which the destructor
 * also calls, wakes and joins it. The mutex guards only m_stop; the random generator and the fair
 * values are used by Step without a lock, so Step must not be called from outside while the thread
 * runs.
 */
#include "demo/DemoBots.h"

#include <algorithm>

#include "game/Game.h"

namespace {
const char* const WordPool[] = {"清风", "明月", "山河", "锦绣", "逐梦", "匠心", "初心", "拾光", "惊鸿", "青云",
                                "凌云", "墨香", "归途", "听雨", "追光", "萤火", "浮生", "长安", "洛阳", "少年",
                                "元气", "出圈", "内卷", "种草", "开挂", "硬核", "佛系", "锦鲤", "打卡", "上头"};
}

DemoBots::DemoBots(Game& game, std::vector<int32_t> bots, std::chrono::milliseconds interval, unsigned seed)
    : m_game(game), m_bots(std::move(bots)), m_interval(interval), m_rng(seed)
{
}

DemoBots::~DemoBots()
{
    Stop();
}

void DemoBots::Start()
{
    // A second Start while the thread exists does nothing, since assigning over a joinable
    // std::thread would terminate the program. Stop is final: m_stop is not reset.
    if (m_bots.empty() || m_thread.joinable())
        return;
    m_thread = std::thread([this] {
        // Spread the bots' turns over the interval: a few calls a second in all.
        auto pause = m_interval / std::max<size_t>(1, m_bots.size());
        // The lock is released during Step, so Stop can set its flag while a Game call is in
        // progress. With 6 bots and a 1500 ms interval the pause is 250 ms.
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            lock.unlock();
            Step();
            lock.lock();
            m_wake.wait_for(lock, pause, [this] { return m_stop; });
        }
    });
}

void DemoBots::Stop()
{
    {
        // Setting the flag under the mutex keeps the worker from missing the wake-up between
        // testing m_stop and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void DemoBots::Step()
{
    if (m_bots.empty())
        return;
    int32_t bot = m_bots[std::uniform_int_distribution<size_t>(0, m_bots.size() - 1)(m_rng)];
    // Out of 100 rolls, 75 trade, 10 subscribe, 3 create a word, 4 collect a reward, 4 follow a
    // bot and the last 4 do nothing.
    int roll = std::uniform_int_distribution<int>(0, 99)(m_rng);
    if (roll < 75)
        Trade(bot);
    else if (roll < 85)
        Subscribe(bot);
    else if (roll < 88)
        Create(bot);
    else if (roll < 92)
        m_game.VerifyReward(bot);
    else if (roll < 96)
        m_game.Follow(bot, m_bots[std::uniform_int_distribution<size_t>(0, m_bots.size() - 1)(m_rng)]);
    // Counts turns, including idle rolls and refused calls.
    ++m_actions;
}

void DemoBots::Trade(int32_t bot)
{
    std::vector<Game::StockView> listed;
    for (const auto& v : m_game.Stocks())
        if (v.status == 4 || v.status == 5)
            listed.push_back(v);
    if (listed.empty())
        return;
    const auto& w = listed[std::uniform_int_distribution<size_t>(0, listed.size() - 1)(m_rng)];
    // Each word's fair value wanders; bots lean towards buying below it and selling above it, so
    // prices move without running away or sinking to the floor.
    double& fair = m_fairValue.try_emplace(w.id, static_cast<double>(w.price)).first->second;
    // Starts at the price seen when the word is first picked, then moves up to 2% per trade
    // attempt. The floor of 10 also keeps the division below away from zero.
    fair = std::max(10.0, fair * std::uniform_real_distribution<double>(0.98, 1.02)(m_rng));
    // With fair 1000 and price 950 the lean is 0.05 * 4 = 0.2, so a bot holding free shares sells
    // with a chance of 0.3. A gap of 10% or more reaches the clamp, leaving at least a 10% chance
    // either way.
    double lean = std::clamp((fair - static_cast<double>(w.price)) / fair * 4.0, -0.4, 0.4);
    int64_t shares = m_game.FreeShares(bot, w.id);
    bool sell = shares > 0 && std::uniform_real_distribution<double>(0, 1)(m_rng) > 0.5 + lean;
    // A price a little either side of the last trade, inside the day's limits.
    int64_t spread = std::max<int64_t>(1, w.price * 3 / 100);
    int64_t price = w.price + std::uniform_int_distribution<int64_t>(-spread, spread)(m_rng);
    price = std::clamp(price, w.downLimit, w.upLimit);
    int64_t amount = std::uniform_int_distribution<int64_t>(100, 2000)(m_rng);
    // A sale is capped by the free shares, a purchase by the balance with a margin on each share.
    // At price 1000 a share is reckoned at 1000 + 2 + 1, so 100,300 buys at most 100.
    if (sell)
        amount = std::min(amount, shares);
    else
        amount = std::min(amount, m_game.Balance(bot) / std::max<int64_t>(1, price + price / 500 + 1));
    if (amount <= 0)
        return;
    m_game.CreateOrder(bot, Forms::Order{w.id, sell ? 0 : 1, price, amount});
}

void DemoBots::Subscribe(int32_t bot)
{
    std::vector<Game::StockView> open;
    for (const auto& v : m_game.Stocks())
        if ((v.status == 1 || v.status == 3 || v.status == 5) && v.restClaim > 0)
            open.push_back(v);
    if (open.empty())
        return;
    // Keep money for trading: subscriptions take it out of the economy.
    if (m_game.Balance(bot) < 800'000)
        return;
    const auto& w = open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(m_rng)];
    // Capped by what is left to claim, so the last subscriber may take fewer than 100.
    int64_t amount = std::min(w.restClaim, std::uniform_int_distribution<int64_t>(100, 800)(m_rng));
    m_game.ClaimStock(bot, Forms::Claim{w.id, w.claimPrice, amount});
}

void DemoBots::Create(int32_t bot)
{
    auto topics = m_game.TopicIds(true);
    if (topics.empty())
        return;
    Forms::Word form;
    form.name = WordPool[std::uniform_int_distribution<size_t>(0, std::size(WordPool) - 1)(m_rng)];
    form.topicId = topics[std::uniform_int_distribution<size_t>(0, topics.size() - 1)(m_rng)];
    form.title = form.name + "之道";
    form.description = "由词友创建的文字。";
    m_game.CreateStock(bot, form); // refused when the name is taken or the bot created one today
}
