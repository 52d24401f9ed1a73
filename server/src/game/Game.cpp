#include "game/GameDetail.h"

#include <filesystem>
#include <future>

#include "config/DataFolder.h"

// The game's state and the command path: opening the database, rebuilding memory from it, the
// helpers every command shares, seeding, and the read-only views for the bots and the tests.

using namespace GameDetail;

int32_t Game::Await(const std::function<void(Done)>& start)
{
    std::promise<int32_t> answer;
    start([&answer](int32_t result) { answer.set_value(result); });
    return answer.get_future().get();
}

void Game::SetBulk(bool on)
{
    m_bulk = on;
    if (!on)
        m_committer->Flush();
}

Game::Game(const ServerConfig& config, const std::string& dbPath, GameClock::NowFn now)
    : m_config(config), m_clock(config.dayLength, std::move(now)),
      m_live(LiveHub::Limits{.paceInterval = config.livePaceInterval})
{
    auto parent = std::filesystem::path(dbPath).parent_path();
    if (!parent.empty())
        DataFolder::Prepare(parent.string());
    m_store = std::make_unique<Store>(dbPath);
    Load();
    m_committer = std::make_unique<Committer>(*m_store);
    RefreshRanking();
    RefreshBoards();
}

Game::~Game()
{
    if (m_committer)
        m_committer->Flush();
}

void Game::Load()
{
    int64_t today = m_clock.Today();
    Store::Snapshot snap = m_store->Load(today - 1, PricePoints, today - MaxHistoryDays);
    m_granted = snap.meta.count("granted") ? snap.meta["granted"] : 0;
    m_removed = snap.meta.count("removed") ? snap.meta["removed"] : 0;
    m_day = snap.meta.count("day") ? snap.meta["day"] : today;
    m_nextOrderId = snap.maxOrderId + 1;
    m_nextClaimId = snap.maxClaimId + 1;
    m_nextBonusId = snap.maxBonusId + 1;
    m_nextMessageId = snap.maxMessageId + 1;

    {
        std::vector<std::pair<int32_t, std::string>> names;
        names.reserve(snap.accounts.size());
        m_phones.reserve(snap.accounts.size());
        for (auto& a : snap.accounts) {
            m_phones[a.phone] = a.id;
            names.emplace_back(a.id, a.name);
            m_accounts.emplace_hint(m_accounts.end(), a.id, AccountState{})->second.row = std::move(a);
        }
        m_accountNames.AddMany(names);
    }
    for (auto& t : snap.topics) {
        m_topicOrder.push_back(t.id);
        m_topics[t.id] = std::move(t);
    }
    {
        std::vector<std::pair<int32_t, std::string>> names;
        names.reserve(snap.stocks.size());
        for (auto& s : snap.stocks) {
            if (s.status != Model::Rejected && s.status != Model::Failed)
                m_takenNames[s.name] = s.id;
            names.emplace_back(s.id, s.name);
            StockState& state = m_stocks[s.id];
            state.row = std::move(s);
            Schedule(state);
        }
        m_stockNames.AddMany(names);
    }
    for (auto& h : snap.holdings) {
        auto a = m_accounts.find(h.accountId);
        auto s = m_stocks.find(h.stockId);
        if (a == m_accounts.end() || s == m_stocks.end())
            continue;
        if (h.free + h.locked > 0)
            ++s->second.shareholders;
        a->second.holdings[h.stockId] = h;
    }
    for (auto& o : snap.orders) {
        auto a = m_accounts.find(o.accountId);
        auto s = m_stocks.find(o.stockId);
        if (a == m_accounts.end() || s == m_stocks.end())
            continue;
        auto order = std::make_shared<Model::Order>(o);
        if (o.status == Model::Open || o.status == Model::PartlyFilled) {
            m_openOrders[o.id] = order;
            a->second.lockedOrders += o.locked;
            ++a->second.openOrders;
            s->second.book.Rest(o.id, o.accountId, o.type == 1 ? OrderBook::Side::Buy : OrderBook::Side::Sell, o.price,
                                o.amount - o.filled);
        }
        Remember(s->second, a->second, order);
    }
    for (auto& c : snap.claims) {
        auto a = m_accounts.find(c.accountId);
        auto s = m_stocks.find(c.stockId);
        if (a == m_accounts.end() || s == m_stocks.end())
            continue;
        a->second.claims.push_back(c.id);
        a->second.claimed[{c.stockId, c.round, c.phase}] += c.amount;
        if (c.state == Model::ClaimWaiting) {
            a->second.lockedClaims += c.price * c.amount;
            s->second.pendingClaims.push_back(c.id);
        }
        m_claims[c.id] = c;
    }
    for (auto& b : snap.bonuses)
        if (auto a = m_accounts.find(b.accountId); a != m_accounts.end())
            a->second.bonuses.push_back(b);
    for (auto& c : snap.candles)
        if (auto st = m_stocks.find(c.stockId); st != m_stocks.end())
            st->second.candles.push_back(c);
    for (auto& d : snap.assetDays)
        if (auto a = m_accounts.find(d.accountId); a != m_accounts.end())
            a->second.assetDays.push_back(d);
    // Who was active today before a restart: at least everyone who placed an order. Orders last a
    // day, so today's buys hold every trade of today: the day's turnover is theirs.
    for (auto& o : snap.orders) {
        if (o.day != m_day)
            continue;
        if (m_accounts.count(o.accountId))
            m_activeToday.insert(o.accountId);
        if (auto s = m_stocks.find(o.stockId); o.type == 1 && s != m_stocks.end())
            s->second.dayTurnover += o.traded;
    }
    for (auto& [stockId, p] : snap.prices)
        if (auto s = m_stocks.find(stockId); s != m_stocks.end())
            s->second.prices.push_back(p);
    for (auto& m : snap.messages)
        if (auto a = m_accounts.find(m.accountId); a != m_accounts.end())
            a->second.messages.push_back(std::move(m));
    for (auto [a, st] : snap.watches) {
        auto acc = m_accounts.find(a);
        auto s = m_stocks.find(st);
        if (acc != m_accounts.end() && s != m_stocks.end() && acc->second.watches.insert(st).second)
            ++s->second.watchers;
    }
    for (auto [f, t] : snap.follows) {
        auto a = m_accounts.find(f);
        auto b = m_accounts.find(t);
        if (a != m_accounts.end() && b != m_accounts.end() && a->second.followees.insert(t).second)
            ++b->second.followers;
    }
}

// The helpers from here on expect the caller to hold m_mutex.

void Game::Remember(StockState& s, AccountState& a, const std::shared_ptr<Model::Order>& o)
{
    s.recentOrders.push_back(o);
    if (s.recentOrders.size() > RecentOrders)
        s.recentOrders.pop_front();
    a.recentOrders.push_back(o);
    if (a.recentOrders.size() > RecentOrders)
        a.recentOrders.pop_front();
}

Model::Holding& Game::HoldingOf(AccountState& a, int32_t stockId)
{
    auto it = a.holdings.find(stockId);
    if (it == a.holdings.end()) {
        Model::Holding h;
        h.accountId = a.row.id;
        h.stockId = stockId;
        it = a.holdings.emplace(stockId, h).first;
    }
    return it->second;
}

void Game::AddShares(Tx& tx, int32_t accountId, StockState& s, int64_t amount)
{
    Model::Holding& h = HoldingOf(m_accounts.at(accountId), s.row.id);
    if (h.free + h.locked == 0 && amount > 0)
        ++s.shareholders;
    h.free += amount;
    tx.Holding(accountId, s.row.id);
}

void Game::Notify(Tx& tx, int32_t accountId, const std::string& text)
{
    auto it = m_accounts.find(accountId);
    if (it == m_accounts.end())
        return;
    Model::Message m{m_nextMessageId++, accountId, text, m_clock.NowMs()};
    it->second.messages.push_back(m);
    tx.Op([m](Store& s) { s.SaveMessage(m); });
    tx.Messaged(accountId);
}

void Game::AddTopics(const std::vector<Model::Topic>& topics)
{
    Command([&](Tx& tx) -> int32_t {
        for (const auto& t : topics) {
            if (!m_topics.count(t.id))
                m_topicOrder.push_back(t.id);
            m_topics[t.id] = t;
            tx.Op([t](Store& s) { s.SaveTopic(t); });
        }
        return 0;
    });
}

bool Game::HasTopics() const
{
    std::shared_lock lock(m_mutex);
    return !m_topics.empty();
}

int32_t Game::SeedStock(int32_t owner, const std::string& name, int32_t topicId, const std::string& title,
                        const std::string& description)
{
    return Command([&](Tx& tx) -> int32_t {
        if (!m_accounts.count(owner) || !m_topics.count(topicId))
            return 0;
        if (m_takenNames.count(name))
            return 0;
        int32_t id = m_stocks.empty() ? 1 : m_stocks.rbegin()->first + 1;
        StockState& s = m_stocks[id];
        int64_t now = m_clock.NowMs();
        s.row = Model::Stock{};
        s.row.id = id;
        s.row.name = name;
        s.row.ownerId = owner;
        s.row.topicId = topicId;
        s.row.title = title;
        s.row.description = description;
        s.row.status = Model::Collecting;
        s.row.createdMs = now;
        s.row.phaseMs = now;
        s.row.price = m_config.claimPrice;
        s.row.prevClose = m_config.claimPrice;
        s.row.issueBase = m_config.claimPrice;
        m_takenNames[name] = id;
        m_stockNames.Add(id, name);
        tx.Stock(id);
        return id;
    });
}

bool Game::EndPreparing(int32_t stockId)
{
    return Command([&](Tx& tx) -> int32_t {
               auto it = m_stocks.find(stockId);
               if (it == m_stocks.end() || it->second.row.status != Model::Preparing)
                   return 0;
               ListWord(tx, it->second, m_clock.NowMs());
               tx.Stock(stockId);
               return 1;
           }) != 0;
}

std::vector<Game::StockView> Game::Stocks() const
{
    std::shared_lock lock(m_mutex);
    std::vector<StockView> out;
    for (auto& [id, s] : m_stocks)
        out.push_back(StockView{id, s.row.status, s.row.price, UpLimit(s), DownLimit(s), ClaimPrice(s), RestClaim(s)});
    return out;
}

int64_t Game::Balance(int32_t accountId) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(accountId);
    return a == m_accounts.end() ? 0 : a->second.row.balance;
}

int64_t Game::FreeShares(int32_t accountId, int32_t stockId) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(accountId);
    if (a == m_accounts.end())
        return 0;
    auto h = a->second.holdings.find(stockId);
    return h == a->second.holdings.end() ? 0 : h->second.free;
}

std::vector<int32_t> Game::TopicIds(bool secondLevel) const
{
    std::shared_lock lock(m_mutex);
    std::vector<int32_t> out;
    for (int32_t id : m_topicOrder)
        if ((m_topics.at(id).parentId >= 1) == secondLevel)
            out.push_back(id);
    return out;
}

int64_t Game::Today() const
{
    std::shared_lock lock(m_mutex);
    return m_day;
}

size_t Game::OpenOrders() const
{
    std::shared_lock lock(m_mutex);
    return m_openOrders.size();
}
