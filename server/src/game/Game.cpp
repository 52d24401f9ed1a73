#include "game/GameDetail.h"

#include <filesystem>
#include <future>

#include "config/DataFolder.h"
#include "game/SideBySide.h"

// The game's state and the command path: opening the database, rebuilding memory from it, the
// helpers every command shares, seeding, and the read-only views for the bots and the tests.

using namespace GameDetail;

int32_t Game::Await(const std::function<void(Done)>& start)
{
    std::promise<int32_t> answer;
    start([&answer](int32_t result) { answer.set_value(result); });
    return answer.get_future().get();
}

// Switching bulk mode off blocks until all writes handed in so far are committed, so the caller
// can rely on the seeded data being on disk.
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
    m_store = Store::Open(config.store, dbPath, config.storeConnectTimeout);
    auto indexing = Load();
    m_committer = std::make_unique<Committer>(*m_store);
    RefreshRanking();
    RefreshBoards();
    for (auto& done : indexing)
        done.get();
}

Game::~Game()
{
    // Queued writes still have to reach the store, so wait for them before the members are torn
    // down.
    if (m_committer)
        m_committer->Flush();
}

std::vector<std::future<void>> Game::Load()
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

    // The phones and the players' names are read by nothing until the game opens, so each is
    // indexed on a thread of its own while the rest loads: at a million players that is most of a
    // restart.
    for (auto& a : snap.accounts) {
        m_rankAccounts.Mark(a.id);
        m_accounts.emplace_hint(m_accounts.end(), a.id, AccountState{})->second.row = std::move(a);
    }
    // Both read only the rows' names and phones, which nothing changes.
    auto indexNames = std::async(std::launch::async, [this] {
        std::vector<std::pair<int32_t, std::string>> names;
        names.reserve(m_accounts.size());
        for (const auto& [id, a] : m_accounts)
            names.emplace_back(id, a.row.name);
        m_accountNames.AddMany(names);
    });
    auto indexPhones = std::async(std::launch::async, [this] {
        m_phones.reserve(m_accounts.size());
        for (const auto& [id, a] : m_accounts)
            m_phones[a.row.phone] = id;
    });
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
            StockState& state = m_stocks.emplace_hint(m_stocks.end(), s.id, StockState{})->second;
            state.row = std::move(s);
            state.rankedPrice = state.row.price;
            if (Visible(state))
                names.emplace_back(state.row.id, state.row.name);
            m_boardWords.Mark(state.row.id);
            Schedule(state);
        }
        m_stockNames.AddMany(names);
    }
    {
        // Each word's holders, grouped by word in a counting pass rather than a visit to a random
        // word for every holding.
        const size_t words = m_stocks.empty() ? 1 : static_cast<size_t>(m_stocks.rbegin()->first) + 1;
        std::vector<uint32_t> starts(words + 1, 0);
        auto counted = [&](const Model::Holding& h) {
            return h.free + h.locked > 0 && m_accounts.count(h.accountId) && m_stocks.count(h.stockId);
        };
        for (const auto& h : snap.holdings)
            if (counted(h))
                ++starts[static_cast<size_t>(h.stockId) + 1];
        for (size_t i = 1; i <= words; ++i)
            starts[i] += starts[i - 1];
        std::vector<int32_t> holders(starts[words]);
        std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
        for (const auto& h : snap.holdings)
            if (counted(h))
                holders[next[static_cast<size_t>(h.stockId)]++] = h.accountId;
        for (auto& [id, s] : m_stocks) {
            auto first = holders.begin() + starts[static_cast<size_t>(id)];
            auto last = holders.begin() + starts[static_cast<size_t>(id) + 1];
            if (!std::is_sorted(first, last))
                std::sort(first, last);
            s.holders.assign(first, last);
        }
    }
    {
        // Each account's holdings, the accounts shared out among the cores: a thread touches only
        // the accounts of its own range, whose holdings come together in the snapshot.
        const size_t parts = SideBySide::Pieces(snap.holdings.size(), 4);
        const int64_t last = m_accounts.empty() ? 0 : m_accounts.rbegin()->first;
        SideBySide::Run(parts, [&](size_t p) {
            const int64_t from = last * static_cast<int64_t>(p) / static_cast<int64_t>(parts) + 1;
            const int64_t to = last * static_cast<int64_t>(p + 1) / static_cast<int64_t>(parts) + 1;
            auto before = [](int64_t id) { return [id](const Model::Holding& h) { return h.accountId < id; }; };
            auto it = std::partition_point(snap.holdings.begin(), snap.holdings.end(), before(from));
            const auto end = std::partition_point(it, snap.holdings.end(), before(to));
            while (it != end) {
                auto next =
                    std::find_if(it, end, [id = it->accountId](const Model::Holding& h) { return h.accountId != id; });
                if (auto a = m_accounts.find(it->accountId); a != m_accounts.end()) {
                    auto& held = a->second.holdings;
                    held.reserve(static_cast<size_t>(next - it));
                    for (; it != next; ++it)
                        if (m_stocks.count(it->stockId))
                            held.emplace_hint(held.end(), it->stockId, *it);
                }
                it = next;
            }
        });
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
        auto& extra = a->second.EnsureExtra();
        extra.claims.push_back(c.id);
        extra.claimed[{c.stockId, c.round, c.phase}] += c.amount;
        if (c.state == Model::ClaimWaiting) {
            a->second.lockedClaims += c.price * c.amount;
            s->second.pendingClaims.push_back(c.id);
        }
        m_claims[c.id] = c;
    }
    for (auto& b : snap.bonuses)
        if (auto a = m_accounts.find(b.accountId); a != m_accounts.end())
            a->second.EnsureExtra().bonuses.push_back(b);
    for (auto& c : snap.candles)
        if (auto st = m_stocks.find(c.stockId); st != m_stocks.end())
            st->second.candles.push_back(c);
    for (auto& d : snap.assetDays)
        if (auto a = m_accounts.find(d.accountId); a != m_accounts.end())
            a->second.EnsureExtra().assetDays.push_back(d);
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
            a->second.EnsureExtra().messages.push_back(std::move(m));
    for (auto [a, st] : snap.watches) {
        auto acc = m_accounts.find(a);
        auto s = m_stocks.find(st);
        if (acc != m_accounts.end() && s != m_stocks.end() && acc->second.EnsureExtra().watches.insert(st).second)
            ++s->second.watchers;
    }
    for (auto [f, t] : snap.follows) {
        auto a = m_accounts.find(f);
        auto b = m_accounts.find(t);
        if (a != m_accounts.end() && b != m_accounts.end() && a->second.EnsureExtra().followees.insert(t).second)
            ++b->second.followers;
    }
    std::vector<std::future<void>> indexing;
    indexing.push_back(std::move(indexNames));
    indexing.push_back(std::move(indexPhones));
    return indexing;
}

// The helpers from here on expect the caller to hold m_mutex.

void Game::Remember(StockState& s, AccountState& a, const std::shared_ptr<Model::Order>& o)
{
    s.recentOrders.push_back(o);
    if (s.recentOrders.size() > RecentOrders)
        s.recentOrders.pop_front();
    auto& recent = a.EnsureExtra().recentOrders;
    recent.push_back(o);
    if (recent.size() > RecentOrders)
        recent.pop_front();
}

// Creates an empty holding on first use. It queues no write and leaves the shareholder count
// alone; both are up to the caller, as in AddShares.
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

void Game::CountHolder(StockState& s, const Model::Holding& h)
{
    auto it = std::lower_bound(s.holders.begin(), s.holders.end(), h.accountId);
    bool listed = it != s.holders.end() && *it == h.accountId;
    if (h.free + h.locked > 0 && !listed)
        s.holders.insert(it, h.accountId);
    else if (h.free + h.locked == 0 && listed)
        s.holders.erase(it);
}

void Game::AddShares(Tx& tx, int32_t accountId, StockState& s, int64_t amount)
{
    Model::Holding& h = HoldingOf(m_accounts.at(accountId), s.row.id);
    h.free += amount;
    CountHolder(s, h);
    tx.Holding(accountId, s.row.id);
}

void Game::Notify(Tx& tx, int32_t accountId, const std::string& text)
{
    auto it = m_accounts.find(accountId);
    if (it == m_accounts.end())
        return;
    Model::Message m{m_nextMessageId++, accountId, text, m_clock.NowMs()};
    it->second.EnsureExtra().messages.push_back(m);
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
        m_topicsChanged = true;
        return 0;
    });
}

bool Game::HasTopics() const
{
    std::shared_lock lock(m_mutex);
    return !m_topics.empty();
}

// Puts a word straight into the collecting phase with its prices at the configured claim price.
// Returns the new id, or 0 when the owner or topic is unknown or the name is taken.
int32_t Game::SeedStock(int32_t owner, const std::string& name, int32_t topicId, const std::string& title,
                        const std::string& description)
{
    return Command([&](Tx& tx) -> int32_t {
        if (!m_accounts.count(owner) || !m_topics.count(topicId))
            return 0;
        if (m_takenNames.count(name))
            return 0;
        // The map is sorted by id, so its last key is the highest; ids start at 1, which leaves 0
        // free to mean failure. The entry is created only after the checks, so a refused call
        // leaves nothing behind.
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

// Lists a preparing word at the current game time. An unknown word, or one in another phase, is
// left alone and gives false.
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

// One shared lock spans the loop, so the prices, limits and open shares of all words belong to the
// same moment.
std::vector<Game::StockView> Game::Stocks() const
{
    std::shared_lock lock(m_mutex);
    std::vector<StockView> out;
    for (auto& [id, s] : m_stocks)
        out.push_back(StockView{id, s.row.status, s.row.price, UpLimit(s), DownLimit(s), ClaimPrice(s), RestClaim(s)});
    return out;
}

// An unknown account reads as 0, the same as an empty one.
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
    // Locked shares are left out, and a missing holding counts as 0.
    return h == a->second.holdings.end() ? 0 : h->second.free;
}

// A parent id of 1 or more marks a second-level topic; passing false returns the top-level ones.
// Ids come in the order the topics were added.
std::vector<int32_t> Game::TopicIds(bool secondLevel) const
{
    std::shared_lock lock(m_mutex);
    std::vector<int32_t> out;
    for (int32_t id : m_topicOrder)
        if ((m_topics.at(id).parentId >= 1) == secondLevel)
            out.push_back(id);
    return out;
}

// Returns the day the game has reached, which can differ from the clock's own until the game moves
// on.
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
