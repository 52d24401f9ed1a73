#include "game/Game.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "config/DataFolder.h"
#include "game/Money.h"
#include "ResultCode.h"
#include "game/Text.h"

namespace {
constexpr size_t RecentOrders = 200;
constexpr size_t RecentBonuses = 200;
constexpr size_t PricePoints = 240;
constexpr size_t BookLevels = 10;
constexpr int32_t MaxPageSize = 99;
// The client asks its lists with an empty pager and never pages on, so a default page shorter
// than the largest would hide the rest of a board.
constexpr int32_t DefaultPageSize = MaxPageSize;
constexpr size_t MaxKeywordBytes = 64;
constexpr size_t MaxNameCodePoints = 8;
constexpr size_t MaxTitleCodePoints = 32;
constexpr size_t MaxDescriptionCodePoints = 500;

struct Page
{
    int64_t page = 0;
    int64_t size = DefaultPageSize;
};

Page PageOf(const pb::Pager& p)
{
    Page r;
    r.size = p.size() <= 0 ? DefaultPageSize : std::min(p.size(), MaxPageSize);
    r.page = std::max(0, p.page());
    return r;
}

// Calls add for the items of one page and fills the reply's paging.
template <typename T, typename Add>
void Paginate(const std::vector<T>& items, const Page& pg, pb::PageInfo* info, Add add)
{
    int64_t total = static_cast<int64_t>(items.size());
    info->set_page(static_cast<int32_t>(pg.page));
    info->set_totalpage(static_cast<int32_t>((total + pg.size - 1) / pg.size));
    int64_t from = pg.page * pg.size;
    for (int64_t i = from; i < total && i < from + pg.size; ++i)
        add(items[static_cast<size_t>(i)]);
}

int64_t Clamp64(__int128 v)
{
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

std::string FormatMoney(int64_t raw)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(raw / 1000),
                  static_cast<long long>(std::llabs(raw % 1000)));
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string SixDigits(int32_t id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", id);
    return buf;
}

// An id typed as digits (leading zeros allowed), for searching by id or code.
std::optional<int32_t> ParseId(const std::string& s)
{
    if (s.empty() || s.size() > 10)
        return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v <= 0 || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// Title and description: valid text, no control characters, bounded length.
int32_t CheckFreeText(const std::string& s, size_t maxCodePoints)
{
    auto n = Text::CodePoints(s);
    if (!n || Text::HasControl(s))
        return ResultCode::CharacterNotAllow;
    if (*n > maxCodePoints)
        return ResultCode::Param;
    return ResultCode::Success;
}
} // namespace

class Game::Tx
{
  public:
    explicit Tx(Game& game) : m_game(game) {}

    // An account a command writes was active today: its assets are kept when the day ends.
    void Account(int32_t id)
    {
        m_accounts.insert(id);
        m_game.m_activeToday.insert(id);
    }
    void Stock(int32_t id) { m_stocks.insert(id); }
    void Holding(int32_t accountId, int32_t stockId) { m_holdings.insert({accountId, stockId}); }
    void Order(const std::shared_ptr<Model::Order>& o) { m_orders[o->id] = o; }
    void Claim(int64_t id) { m_claims.insert(id); }
    void Meta() { m_meta = true; }
    void Op(Committer::Op op) { m_extra.push_back(std::move(op)); }

    bool Empty() const
    {
        return m_accounts.empty() && m_stocks.empty() && m_holdings.empty() && m_orders.empty() && m_claims.empty() &&
               !m_meta && m_extra.empty();
    }

    std::vector<Committer::Op> Build()
    {
        std::vector<Committer::Op> ops;
        for (int32_t id : m_accounts)
            ops.push_back([row = m_game.m_accounts.at(id).row](Store& s) { s.SaveAccount(row); });
        for (int32_t id : m_stocks)
            ops.push_back([row = m_game.m_stocks.at(id).row](Store& s) { s.SaveStock(row); });
        for (auto [a, st] : m_holdings)
            ops.push_back([row = m_game.m_accounts.at(a).holdings.at(st)](Store& s) { s.SaveHolding(row); });
        for (auto& [id, o] : m_orders)
            ops.push_back([row = *o](Store& s) { s.SaveOrder(row); });
        for (int64_t id : m_claims)
            ops.push_back([row = m_game.m_claims.at(id)](Store& s) { s.SaveClaim(row); });
        if (m_meta)
            ops.push_back([g = m_game.m_granted, r = m_game.m_removed, d = m_game.m_day](Store& s) {
                s.SetMeta("granted", g);
                s.SetMeta("removed", r);
                s.SetMeta("day", d);
            });
        for (auto& op : m_extra)
            ops.push_back(std::move(op));
        return ops;
    }

  private:
    Game& m_game;
    std::set<int32_t> m_accounts;
    std::set<int32_t> m_stocks;
    std::set<std::pair<int32_t, int32_t>> m_holdings;
    std::map<int64_t, std::shared_ptr<Model::Order>> m_orders;
    std::set<int64_t> m_claims;
    bool m_meta = false;
    std::vector<Committer::Op> m_extra;
};

template <typename Fn> int32_t Game::Command(Fn&& fn)
{
    uint64_t ticket = 0;
    int32_t result;
    {
        std::unique_lock lock(m_mutex);
        Tx tx(*this);
        result = fn(tx);
        if (!tx.Empty()) {
            ticket = m_committer->Enqueue(tx.Build());
            ++m_version;
        } else {
            // A refusal or a no-op still read what earlier commands wrote; answering before those
            // writes are on disk would report a state a crash could take back.
            ticket = m_committer->LastTicket();
        }
    }
    if (!m_bulk)
        m_committer->Wait(ticket);
    return result;
}

void Game::SetBulk(bool on)
{
    m_bulk = on;
    if (!on)
        m_committer->Flush();
}

Game::Game(const ServerConfig& config, const std::string& dbPath, GameClock::NowFn now)
    : m_config(config), m_clock(config.dayLength, std::move(now))
{
    auto parent = std::filesystem::path(dbPath).parent_path();
    if (!parent.empty())
        DataFolder::Prepare(parent.string());
    m_store = std::make_unique<Store>(dbPath);
    Load();
    m_committer = std::make_unique<Committer>(*m_store);
    RefreshRanking();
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

    for (auto& a : snap.accounts) {
        m_phones[a.phone] = a.id;
        m_accountNames.Add(a.id, a.name);
        m_accounts[a.id].row = std::move(a);
    }
    for (auto& t : snap.topics) {
        m_topicOrder.push_back(t.id);
        m_topics[t.id] = std::move(t);
    }
    for (auto& s : snap.stocks) {
        m_stockNames.Add(s.id, s.name);
        if (s.status != Model::Rejected && s.status != Model::Failed)
            m_takenNames[s.name] = s.id;
        m_stocks[s.id].row = std::move(s);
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
    // Who was active today before a restart: at least everyone who placed an order.
    for (auto& o : snap.orders)
        if (o.day == m_day && m_accounts.count(o.accountId))
            m_activeToday.insert(o.accountId);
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
}

void Game::RecordPrice(Tx& tx, StockState& s, int64_t price, int64_t now)
{
    int64_t interval = std::max<int64_t>(1000, m_clock.DayLengthMs() / 96);
    int64_t bucket = now / interval;
    if (!s.prices.empty() && s.prices.back().bucket == bucket) {
        s.prices.back().price = price;
        s.prices.back().timeMs = now;
    } else {
        s.prices.push_back(Model::PricePoint{bucket, now, price});
        if (s.prices.size() > PricePoints)
            s.prices.pop_front();
    }
    tx.Op([id = s.row.id, p = s.prices.back()](Store& st) { st.SavePrice(id, p); });
}

void Game::RecordCandle(Tx& tx, StockState& s, int64_t price, int64_t amount)
{
    if (s.candles.empty() || s.candles.back().day != m_day) {
        s.candles.push_back(Model::Candle{s.row.id, m_day, price, price, price, price, 0});
        if (s.candles.size() > MaxHistoryDays)
            s.candles.pop_front();
    }
    Model::Candle& c = s.candles.back();
    c.high = std::max(c.high, price);
    c.low = std::min(c.low, price);
    c.close = price;
    c.volume += amount;
    tx.Op([c](Store& st) { st.SaveCandle(c); });
}

void Game::SnapshotAssets(Tx& tx, int64_t day, int64_t now)
{
    for (int32_t id : m_activeToday) {
        auto it = m_accounts.find(id);
        if (it == m_accounts.end())
            continue;
        AccountState& a = it->second;
        Model::AssetDay d{id, day, AssetsOf(a), now};
        if (!a.assetDays.empty() && a.assetDays.back().day == day)
            a.assetDays.back() = d;
        else
            a.assetDays.push_back(d);
        if (a.assetDays.size() > MaxHistoryDays)
            a.assetDays.pop_front();
        tx.Op([d](Store& st) { st.SaveAssetDay(d); });
    }
    m_activeToday.clear();
}

int64_t Game::ClaimPrice(const StockState& s) const
{
    switch (s.row.status) {
    case Model::Collecting:
    case Model::Preparing:
        return m_config.claimPrice;
    case Model::Issuing:
        return s.row.price;
    default:
        return 0;
    }
}

int64_t Game::RestClaim(const StockState& s) const
{
    switch (s.row.status) {
    case Model::Collecting:
        return std::max<int64_t>(0, m_config.collectTarget - s.row.subscribed);
    case Model::Preparing:
        return std::max<int64_t>(0, m_config.firstIssueSize - s.row.subscribed);
    case Model::Issuing:
        return std::max<int64_t>(0, s.row.issueSize - s.row.subscribed);
    default:
        return 0;
    }
}

int64_t Game::Claimed(int32_t accountId, const StockState& s) const
{
    auto a = m_accounts.find(accountId);
    if (a == m_accounts.end())
        return 0;
    auto it = a->second.claimed.find({s.row.id, s.row.issueRound, s.row.status});
    return it == a->second.claimed.end() ? 0 : it->second;
}

int64_t Game::CanClaim(int32_t accountId, const StockState& s) const
{
    if (ClaimPrice(s) <= 0)
        return 0;
    return std::max<int64_t>(0, std::min(m_config.claimLimitPerPlayer - Claimed(accountId, s), RestClaim(s)));
}

int64_t Game::UpLimit(const StockState& s) const
{
    if (s.row.status != Model::Listed && s.row.status != Model::Issuing)
        return s.row.price;
    int64_t base = s.row.prevClose;
    return std::max(base + base * m_config.priceLimitPercent / 100, base + 1);
}

int64_t Game::DownLimit(const StockState& s) const
{
    if (s.row.status != Model::Listed && s.row.status != Model::Issuing)
        return s.row.price;
    int64_t base = s.row.prevClose;
    return std::max<int64_t>(1, std::min(base - base * m_config.priceLimitPercent / 100, base - 1));
}

int64_t Game::MarketValue(const StockState& s) const
{
    switch (s.row.status) {
    case Model::Collecting:
    case Model::Preparing:
        return Clamp64(static_cast<__int128>(m_config.claimPrice) * s.row.subscribed);
    case Model::Listed:
    case Model::Issuing:
        return Clamp64(static_cast<__int128>(s.row.price) * s.row.issued);
    default:
        return 0;
    }
}

int64_t Game::AssetsOf(const AccountState& a) const
{
    __int128 v = static_cast<__int128>(a.row.balance) + a.lockedOrders + a.lockedClaims;
    for (auto& [stockId, h] : a.holdings) {
        auto s = m_stocks.find(stockId);
        if (s != m_stocks.end())
            v += static_cast<__int128>(h.free + h.locked) * s->second.row.price;
    }
    return Clamp64(v);
}

bool Game::Visible(const StockState& s) const
{
    int32_t st = s.row.status;
    return st == Model::Collecting || st == Model::Preparing || st == Model::Listed || st == Model::Issuing;
}

bool Game::OnBoard(const StockState& s, int32_t board) const
{
    switch (board) {
    case 1:
        return s.row.status == Model::Collecting;
    case 3:
        return s.row.status == Model::Preparing;
    case 4:
        return s.row.status == Model::Listed || s.row.status == Model::Issuing;
    default:
        return false;
    }
}

void Game::FillBrief(const StockState& s, pb::StockBrief* out) const
{
    out->set_id(s.row.id);
    out->set_name(s.row.name);
    out->set_price(s.row.price);
    out->set_changepercentage(Money::Percent100(s.row.price - s.row.prevClose, s.row.prevClose));
    out->set_marketvalue(MarketValue(s));
    out->set_status(s.row.status);
    out->set_owner(s.row.ownerId);
}

void Game::RefreshRanking()
{
    std::lock_guard refresh(m_refreshMutex);
    std::vector<Ranking::Entry> entries;
    uint64_t version;
    {
        // Only the copy holds the game: sorting and indexing happen after it is let go.
        std::shared_lock lock(m_mutex);
        version = m_version.load();
        if (m_ranking.Current()->version == version)
            return;
        std::unordered_map<int32_t, int64_t> prices;
        prices.reserve(m_stocks.size());
        for (auto& [id, s] : m_stocks)
            prices.emplace(id, s.row.price);
        entries.reserve(m_accounts.size());
        for (auto& [id, a] : m_accounts) {
            __int128 v = static_cast<__int128>(a.row.balance) + a.lockedOrders + a.lockedClaims;
            for (auto& [stockId, h] : a.holdings)
                if (auto p = prices.find(stockId); p != prices.end())
                    v += static_cast<__int128>(h.free + h.locked) * p->second;
            entries.push_back(Ranking::Entry{id, Clamp64(v), a.followers, a.row.name});
        }
    }
    m_ranking.Publish(std::move(entries), version);
}

int32_t Game::RankOf(int32_t accountId) const
{
    return m_ranking.Current()->PlaceOf(accountId);
}

void Game::FillAccountBrief(const AccountState& a, pb::AccountBrief* out) const
{
    out->set_id(a.row.id);
    out->set_name(a.row.name);
    out->set_assets(AssetsOf(a));
    out->set_rankings(RankOf(a.row.id));
    out->set_followers(a.followers);
}

int32_t Game::SignIn(const std::string& phone)
{
    if (phone.empty())
        return 0;
    {
        uint64_t ticket = 0;
        int32_t id = 0;
        {
            std::shared_lock lock(m_mutex);
            auto it = m_phones.find(phone);
            if (it != m_phones.end()) {
                id = it->second;
                ticket = m_committer->LastTicket();
            }
        }
        // The account may have been created by a sign-in whose commit is still running.
        if (id) {
            m_committer->Wait(ticket);
            return id;
        }
    }
    return Command([&](Tx& tx) -> int32_t {
        auto it = m_phones.find(phone);
        if (it != m_phones.end())
            return it->second;
        int32_t id = m_accounts.empty() ? 1 : m_accounts.rbegin()->first + 1;
        AccountState& a = m_accounts[id];
        a.row.id = id;
        a.row.phone = phone;
        a.row.name = "词友" + std::to_string(id);
        a.row.balance = m_config.startingBalance;
        a.row.createdMs = m_clock.NowMs();
        m_phones[phone] = id;
        m_accountNames.Add(id, a.row.name);
        m_granted += m_config.startingBalance;
        tx.Account(id);
        tx.Meta();
        return id;
    });
}

bool Game::AccountExists(int32_t accountId) const
{
    std::shared_lock lock(m_mutex);
    return m_accounts.count(accountId) > 0;
}

bool Game::StockExists(int32_t stockId) const
{
    std::shared_lock lock(m_mutex);
    return m_stocks.count(stockId) > 0;
}

void Game::GetInfo(int32_t me, pb::AccountInfo* out) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_accounts.find(me);
    if (it == m_accounts.end())
        return;
    const AccountState& a = it->second;
    out->set_id(a.row.id);
    out->set_phone(a.row.phone);
    out->set_name(a.row.name);
    out->set_assets(AssetsOf(a));
    out->set_balance(a.row.balance);
    out->set_pendingbalance(a.lockedOrders + a.lockedClaims);
    out->set_ticket(0);

    struct Line
    {
        const StockState* s;
        int64_t amount;
        int64_t value;
    };
    std::vector<Line> lines;
    std::map<int32_t, int64_t> byTopic;
    for (auto& [stockId, h] : a.holdings) {
        int64_t n = h.free + h.locked;
        if (n <= 0)
            continue;
        const StockState& s = m_stocks.at(stockId);
        int64_t value = Clamp64(static_cast<__int128>(n) * s.row.price);
        lines.push_back({&s, n, value});
        byTopic[s.row.topicId] += value;
    }
    std::sort(lines.begin(), lines.end(),
              [](auto& x, auto& y) { return x.value != y.value ? x.value > y.value : x.s->row.id < y.s->row.id; });
    for (size_t i = 0; i < lines.size() && i < 3; ++i) {
        auto* h = out->add_highestholding();
        h->set_stockname(lines[i].s->row.name);
        h->set_price(lines[i].s->row.price);
        h->set_amount(lines[i].amount);
        h->set_value(lines[i].value);
    }
    std::vector<std::pair<int32_t, int64_t>> topics(byTopic.begin(), byTopic.end());
    std::sort(topics.begin(), topics.end(),
              [](auto& x, auto& y) { return x.second != y.second ? x.second > y.second : x.first < y.first; });
    for (size_t i = 0; i < topics.size() && i < 3; ++i)
        out->add_holdingpreference(topics[i].first);

    int64_t now = m_clock.NowMs();
    bool canWatch = a.row.lastAdMs == 0 || now - a.row.lastAdMs >= m_config.adCooldown.count();
    out->set_canwatchad(canWatch ? 1 : 0);
}

int32_t Game::VerifyReward(int32_t me)
{
    return Command([&](Tx& tx) -> int32_t {
        auto it = m_accounts.find(me);
        if (it == m_accounts.end())
            return ResultCode::TargetNotFound;
        Model::Account& a = it->second.row;
        int64_t now = m_clock.NowMs();
        if (a.lastAdMs != 0 && now - a.lastAdMs < m_config.adCooldown.count())
            return ResultCode::CoolingDown;
        a.balance += m_config.adReward;
        a.lastAdMs = now;
        m_granted += m_config.adReward;
        tx.Account(me);
        tx.Meta();
        return ResultCode::Success;
    });
}

int32_t Game::DoWatch(int32_t me, int32_t stockId)
{
    return SetWatch(me, stockId, true);
}

int32_t Game::UnWatch(int32_t me, int32_t stockId)
{
    return SetWatch(me, stockId, false);
}

int32_t Game::SetWatch(int32_t me, int32_t stockId, bool on)
{
    return Command([&](Tx& tx) -> int32_t {
        auto s = m_stocks.find(stockId);
        auto a = m_accounts.find(me);
        if (s == m_stocks.end() || a == m_accounts.end())
            return ResultCode::TargetNotFound;
        bool changed = on ? a->second.watches.insert(stockId).second : a->second.watches.erase(stockId) > 0;
        if (changed) {
            s->second.watchers += on ? 1 : -1;
            tx.Op([me, stockId, on](Store& st) { st.SetWatch(me, stockId, on); });
        }
        return ResultCode::Success;
    });
}

void Game::MyWatch(int32_t me, const pb::Pager& pager, pb::StockBriefPage* out) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return;
    std::vector<const StockState*> list;
    for (int32_t id : a->second.watches)
        list.push_back(&m_stocks.at(id));
    Paginate(list, PageOf(pager), out->mutable_page(), [&](const StockState* s) { FillBrief(*s, out->add_content()); });
}

void Game::MyHolding(int32_t me, const pb::Pager& pager, pb::StockBriefPage* out) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return;
    std::vector<const StockState*> list;
    for (auto& [id, h] : a->second.holdings)
        if (h.free + h.locked > 0)
            list.push_back(&m_stocks.at(id));
    Paginate(list, PageOf(pager), out->mutable_page(), [&](const StockState* s) { FillBrief(*s, out->add_content()); });
}

void Game::MyClaim(int32_t me, const pb::Pager& pager, pb::StockAttributePage* out) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return;
    std::vector<const Model::Claim*> list;
    for (auto it = a->second.claims.rbegin(); it != a->second.claims.rend(); ++it)
        list.push_back(&m_claims.at(*it));
    Paginate(list, PageOf(pager), out->mutable_page(), [&](const Model::Claim* c) {
        auto* e = out->add_content();
        e->set_type(c->state);
        e->set_stockname(m_stocks.at(c->stockId).row.name);
        e->set_price(c->price);
        e->set_amount(c->amount);
        e->set_value(c->price * c->amount);
        e->set_time(c->timeMs);
    });
}

void Game::MyBonus(int32_t me, const pb::Pager& pager, pb::StockAttributePage* out) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return;
    std::vector<const Model::Bonus*> list;
    for (auto it = a->second.bonuses.rbegin(); it != a->second.bonuses.rend(); ++it)
        list.push_back(&*it);
    Paginate(list, PageOf(pager), out->mutable_page(), [&](const Model::Bonus* b) {
        auto* e = out->add_content();
        e->set_type(b->type);
        auto s = m_stocks.find(b->stockId);
        e->set_stockname(s == m_stocks.end() ? std::string() : s->second.row.name);
        e->set_value(b->value);
        e->set_time(b->timeMs);
    });
}

void Game::SearchUser(const pb::Pager& pager, pb::UserPage* out) const
{
    std::shared_lock lock(m_mutex);
    const std::string& key = pager.keyword();
    std::vector<const AccountState*> list;
    if (!key.empty() && key.size() <= MaxKeywordBytes) {
        std::vector<int32_t> ids = m_accountNames.Containing(key);
        if (auto id = ParseId(key); id && m_accounts.count(*id))
            ids.insert(std::lower_bound(ids.begin(), ids.end(), *id), *id);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (int32_t id : ids)
            if (auto a = m_accounts.find(id); a != m_accounts.end())
                list.push_back(&a->second);
    }
    Paginate(list, PageOf(pager), out->mutable_page(),
             [&](const AccountState* a) { FillAccountBrief(*a, out->add_content()); });
}

void Game::GetRanking(const pb::Pager& pager, pb::UserPage* out) const
{
    auto rank = m_ranking.Current();
    Page pg = PageOf(pager);
    auto place = static_cast<int32_t>(std::min<int64_t>(pg.page * pg.size, INT32_MAX));
    Paginate(rank->entries, pg, out->mutable_page(), [&](const Ranking::Entry& r) {
        auto* e = out->add_content();
        e->set_id(r.id);
        e->set_name(r.name);
        e->set_assets(r.assets);
        e->set_rankings(++place);
        e->set_followers(r.followers);
    });
}

int32_t Game::Follow(int32_t me, int32_t target)
{
    return SetFollow(me, target, true);
}

int32_t Game::UnFollow(int32_t me, int32_t target)
{
    return SetFollow(me, target, false);
}

int32_t Game::SetFollow(int32_t me, int32_t target, bool on)
{
    return Command([&](Tx& tx) -> int32_t {
        if (target == me)
            return ResultCode::Param;
        auto a = m_accounts.find(me);
        auto b = m_accounts.find(target);
        if (a == m_accounts.end() || b == m_accounts.end())
            return ResultCode::TargetNotFound;
        bool changed = on ? a->second.followees.insert(target).second : a->second.followees.erase(target) > 0;
        if (changed) {
            b->second.followers += on ? 1 : -1;
            tx.Op([me, target, on](Store& s) { s.SetFollow(me, target, on); });
        }
        return ResultCode::Success;
    });
}

void Game::MyFollowee(int32_t me, pb::UserPage* out) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return;
    out->mutable_page()->set_page(0);
    out->mutable_page()->set_totalpage(a->second.followees.empty() ? 0 : 1);
    for (int32_t id : a->second.followees)
        FillAccountBrief(m_accounts.at(id), out->add_content());
}

int32_t Game::MyFollower(int32_t me) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    return a == m_accounts.end() ? 0 : a->second.followers;
}

int32_t Game::GiveMoney(int32_t me, int32_t target, int64_t amount)
{
    return Command([&](Tx& tx) -> int32_t {
        if (amount < m_config.giftMin || amount > m_config.giftMax || target == me)
            return ResultCode::Param;
        auto a = m_accounts.find(me);
        auto b = m_accounts.find(target);
        if (a == m_accounts.end() || b == m_accounts.end())
            return ResultCode::TargetNotFound;
        if (a->second.row.balance < amount)
            return ResultCode::MoneyNotEnough;
        int64_t received = amount * m_config.giftReceivePercent / 100;
        a->second.row.balance -= amount;
        b->second.row.balance += received;
        m_removed += amount - received;
        tx.Account(me);
        tx.Account(target);
        tx.Meta();
        Notify(tx, target, a->second.row.name + "（" + SixDigits(me) + "）赠送给你" + FormatMoney(received) + "文气");
        return ResultCode::Success;
    });
}

void Game::GetMessages(int32_t me, int32_t page, pb::MessagePage* out) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return;
    const auto& msgs = a->second.messages;
    int32_t total = static_cast<int32_t>(std::min<size_t>(msgs.size(), INT32_MAX));
    out->mutable_page()->set_page(page);
    out->mutable_page()->set_totalpage(total);
    if (page < 0 || page >= total)
        return;
    const Model::Message& m = msgs[msgs.size() - 1 - static_cast<size_t>(page)]; // newest first
    out->mutable_content()->set_id(Money::ClampInt32(m.id));
    out->mutable_content()->set_content(m.content);
    out->mutable_content()->set_time(m.timeMs);
}

bool Game::GetUser(int32_t me, int32_t target, pb::UserDetailInfo* out) const
{
    std::shared_lock lock(m_mutex);
    auto b = m_accounts.find(target);
    if (b == m_accounts.end())
        return false;
    auto a = m_accounts.find(me);
    out->set_id(b->second.row.id);
    out->set_name(b->second.row.name);
    out->set_assets(AssetsOf(b->second));
    out->set_rankings(RankOf(target));
    out->set_followers(b->second.followers);
    out->set_isfollow(a != m_accounts.end() && a->second.followees.count(target) ? 1 : 0);
    return true;
}

bool Game::GetStock(int32_t me, int32_t stockId, pb::StockDetail* out) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_stocks.find(stockId);
    if (it == m_stocks.end())
        return false;
    const StockState& s = it->second;
    const Model::Stock& r = s.row;
    auto a = m_accounts.find(me);
    bool watching = a != m_accounts.end() && a->second.watches.count(stockId);
    auto owner = m_accounts.find(r.ownerId);
    std::string ownerName = owner == m_accounts.end() ? std::string() : owner->second.row.name;

    pb::StockInfo* info = out->mutable_stock();
    info->set_id(r.id);
    info->set_code(SixDigits(r.id));
    info->set_name(r.name);
    info->set_description(r.description);
    info->set_iswatch(watching ? 1 : 0);
    info->set_followername(r.title);
    bool firstIssue = r.status == Model::Collecting || r.status == Model::Preparing;
    info->set_amount(r.issued + r.subscribed);
    info->set_collectingamount(firstIssue ? std::min(r.subscribed, m_config.collectTarget) : 0);
    info->set_preparingamount(
        r.status == Model::Preparing ? r.subscribed - std::min(r.subscribed, m_config.collectTarget) : 0);
    info->set_circulatingamount(r.issued);
    info->set_circulatinglimit(r.status == Model::Issuing ? r.issued + r.issueSize
                                                          : (firstIssue ? m_config.firstIssueSize : r.issued));
    info->set_price(r.price);
    info->set_change(Money::ClampInt32(r.price - r.prevClose));
    info->set_changepercentage(Money::Percent100(r.price - r.prevClose, r.prevClose));
    info->set_marketvalue(MarketValue(s));
    info->set_status(r.status);
    info->set_topicid(r.topicId);
    info->set_ownerid(r.ownerId);
    info->set_ownername(ownerName);
    info->set_followers(s.watchers);
    info->set_shareholders(s.shareholders);

    if (a != m_accounts.end()) {
        auto h = a->second.holdings.find(stockId);
        if (h != a->second.holdings.end())
            out->set_myamount(h->second.free + h->second.locked);
    }
    out->set_uplimit(UpLimit(s));
    out->set_downlimit(DownLimit(s));
    out->set_iswatch(watching ? 1 : 0);
    out->set_owner(ownerName);
    for (const auto& p : s.prices) {
        auto* e = out->add_pricelist();
        e->set_price(p.price);
        e->set_time(p.timeMs);
    }
    for (const auto& l : s.book.Levels(OrderBook::Side::Buy, BookLevels)) {
        auto* e = out->add_pendingbuying();
        e->set_price(l.price);
        e->set_amount(l.amount);
    }
    for (const auto& l : s.book.Levels(OrderBook::Side::Sell, BookLevels)) {
        auto* e = out->add_pendingselling();
        e->set_price(l.price);
        e->set_amount(l.amount);
    }
    out->set_restclaim(RestClaim(s));
    out->set_canclaim(a == m_accounts.end() ? 0 : CanClaim(me, s));
    return true;
}

void Game::SearchStock(const pb::Pager& pager, pb::StockBriefPage* out) const
{
    std::shared_lock lock(m_mutex);
    const std::string& key = pager.keyword();
    std::vector<const StockState*> list;
    if (!key.empty() && key.size() <= MaxKeywordBytes) {
        std::vector<int32_t> ids = m_stockNames.Containing(key);
        if (auto id = ParseId(key); id && m_stocks.count(*id))
            ids.insert(std::lower_bound(ids.begin(), ids.end(), *id), *id);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (int32_t id : ids)
            if (auto s = m_stocks.find(id); s != m_stocks.end() && Visible(s->second))
                list.push_back(&s->second);
    }
    Paginate(list, PageOf(pager), out->mutable_page(), [&](const StockState* s) { FillBrief(*s, out->add_content()); });
}

int32_t Game::CreateStock(int32_t me, const pb::SetStockForm& form)
{
    return Command([&](Tx& tx) -> int32_t {
        auto a = m_accounts.find(me);
        if (a == m_accounts.end())
            return ResultCode::TargetNotFound;
        int64_t today = m_clock.Today();
        if (a->second.row.lastCreateDay == today)
            return ResultCode::NoTimes;
        auto n = Text::CodePoints(form.name());
        if (!n)
            return ResultCode::CharacterNotAllow;
        if (*n < 1 || *n > MaxNameCodePoints)
            return ResultCode::Param;
        if (Text::HasSpaceOrControl(form.name()))
            return ResultCode::CharacterNotAllow;
        auto t = m_topics.find(form.topicid());
        if (t == m_topics.end() || t->second.parentId < 1)
            return ResultCode::Param;
        if (int32_t c = CheckFreeText(form.title(), MaxTitleCodePoints))
            return c;
        if (int32_t c = CheckFreeText(form.description(), MaxDescriptionCodePoints))
            return c;
        if (m_takenNames.count(form.name()))
            return ResultCode::NameExists;

        int32_t id = m_stocks.empty() ? 1 : m_stocks.rbegin()->first + 1;
        StockState& s = m_stocks[id];
        int64_t now = m_clock.NowMs();
        s.row.id = id;
        s.row.name = form.name();
        s.row.ownerId = me;
        s.row.topicId = form.topicid();
        s.row.title = form.title();
        s.row.description = form.description();
        s.row.status = Model::Reviewing;
        s.row.createdMs = now;
        s.row.phaseMs = now;
        s.row.price = m_config.claimPrice;
        s.row.prevClose = m_config.claimPrice;
        s.row.issueBase = m_config.claimPrice;
        m_takenNames[s.row.name] = id;
        m_stockNames.Add(id, s.row.name);
        a->second.row.lastCreateDay = today;
        // The creator follows their own word from the start, so it shows in their list at once.
        a->second.watches.insert(id);
        s.watchers = 1;
        tx.Stock(id);
        tx.Account(me);
        tx.Op([me, id](Store& st) { st.SetWatch(me, id, true); });
        return ResultCode::Success;
    });
}

int32_t Game::EditStock(int32_t me, const pb::SetStockForm& form)
{
    return Command([&](Tx& tx) -> int32_t {
        auto it = m_stocks.find(form.id());
        if (it == m_stocks.end())
            return ResultCode::TargetNotFound;
        Model::Stock& s = it->second.row;
        if (s.ownerId != me)
            return ResultCode::Param;
        auto t = m_topics.find(form.topicid());
        if (t == m_topics.end() || t->second.parentId < 1)
            return ResultCode::Param;
        if (int32_t c = CheckFreeText(form.title(), MaxTitleCodePoints))
            return c;
        if (int32_t c = CheckFreeText(form.description(), MaxDescriptionCodePoints))
            return c;
        s.topicId = form.topicid();
        s.title = form.title();
        s.description = form.description();
        tx.Stock(s.id);
        return ResultCode::Success;
    });
}

int32_t Game::ClaimStock(int32_t me, const pb::CreateClaimForm& form)
{
    return Command([&](Tx& tx) -> int32_t {
        int64_t amount = form.amount();
        if (amount < 1 || amount > m_config.maxOrderAmount)
            return ResultCode::Param;
        auto it = m_stocks.find(form.stockid());
        auto a = m_accounts.find(me);
        if (it == m_stocks.end() || a == m_accounts.end())
            return ResultCode::TargetNotFound;
        StockState& s = it->second;
        int64_t price = ClaimPrice(s);
        if (price <= 0)
            return ResultCode::StockNotClaimable;
        // The form's price is the most the player pays: during an additional issue the market
        // price moves between the player's last look and the claim.
        if (form.price() < price)
            return ResultCode::Param;
        if (amount > RestClaim(s))
            return ResultCode::StockClaimNotEnough;
        if (Claimed(me, s) + amount > m_config.claimLimitPerPlayer)
            return ResultCode::StockClaimLimit;
        auto cost = Money::Mul(price, amount);
        if (!cost)
            return ResultCode::Param;
        if (a->second.row.balance < *cost)
            return ResultCode::MoneyNotEnough;

        int64_t now = m_clock.NowMs();
        Model::Claim c{m_nextClaimId++,     me, s.row.id, s.row.status, s.row.issueRound, price, amount,
                       Model::ClaimWaiting, now};
        m_claims[c.id] = c;
        a->second.claims.push_back(c.id);
        a->second.claimed[{c.stockId, c.round, c.phase}] += amount;
        a->second.row.balance -= *cost;
        a->second.lockedClaims += *cost;
        s.pendingClaims.push_back(c.id);
        s.row.subscribed += amount;
        if (s.row.status == Model::Collecting && s.row.subscribed >= m_config.collectTarget) {
            s.row.status = Model::Preparing;
            s.row.phaseMs = now;
            Notify(tx, s.row.ownerId, "你的文字「" + s.row.name + "」众筹成功，进入预备期");
        }
        tx.Claim(c.id);
        tx.Account(me);
        tx.Stock(s.row.id);
        return ResultCode::Success;
    });
}

void Game::DeliverClaims(Tx& tx, StockState& s, int32_t round)
{
    std::vector<int64_t> keep;
    for (int64_t id : s.pendingClaims) {
        Model::Claim& c = m_claims.at(id);
        if (c.round != round) {
            keep.push_back(id);
            continue;
        }
        int64_t cost = c.price * c.amount;
        AccountState& a = m_accounts.at(c.accountId);
        a.lockedClaims -= cost;
        m_removed += cost; // subscription money is the issue's price and leaves the economy
        AddShares(tx, c.accountId, s, c.amount);
        HoldingOf(a, s.row.id).cost += cost;
        s.row.issued += c.amount;
        c.state = Model::ClaimDelivered;
        tx.Claim(id);
        tx.Account(c.accountId);
    }
    s.pendingClaims = std::move(keep);
    s.row.subscribed = 0;
    tx.Stock(s.row.id);
    tx.Meta();
}

void Game::RefundClaims(Tx& tx, StockState& s)
{
    for (int64_t id : s.pendingClaims) {
        Model::Claim& c = m_claims.at(id);
        int64_t cost = c.price * c.amount;
        AccountState& a = m_accounts.at(c.accountId);
        a.lockedClaims -= cost;
        a.row.balance += cost;
        c.state = Model::ClaimRefunded;
        tx.Claim(id);
        tx.Account(c.accountId);
    }
    s.pendingClaims.clear();
    s.row.subscribed = 0;
    tx.Stock(s.row.id);
}

void Game::ListWord(Tx& tx, StockState& s, int64_t now)
{
    DeliverClaims(tx, s, s.row.issueRound);
    s.row.status = Model::Listed;
    s.row.phaseMs = now;
    s.row.price = m_config.claimPrice;
    s.row.prevClose = m_config.claimPrice;
    s.row.issueBase = m_config.claimPrice;
    RecordPrice(tx, s, s.row.price, now);
    Notify(tx, s.row.ownerId, "你的文字「" + s.row.name + "」已上市");
}

void Game::ExpireOrders(Tx& tx, StockState& s)
{
    for (const OrderBook::Entry& e : s.book.TakeAll()) {
        auto it = m_openOrders.find(e.id);
        if (it == m_openOrders.end())
            continue;
        Model::Order& o = *it->second;
        AccountState& a = m_accounts.at(o.accountId);
        if (o.type == 1) {
            a.row.balance += o.locked;
            a.lockedOrders -= o.locked;
            o.locked = 0;
        } else {
            Model::Holding& h = HoldingOf(a, s.row.id);
            h.locked -= e.remaining;
            h.free += e.remaining;
            tx.Holding(o.accountId, s.row.id);
        }
        o.status = Model::Expired;
        --a.openOrders;
        tx.Order(it->second);
        tx.Account(o.accountId);
        m_openOrders.erase(it);
    }
}

void Game::RollDay(Tx& tx, int64_t today)
{
    int64_t now = m_clock.NowMs();
    SnapshotAssets(tx, m_day, now);
    for (auto& [id, s] : m_stocks) {
        ExpireOrders(tx, s);
        Model::Stock& r = s.row;
        if (r.status == Model::Issuing) {
            DeliverClaims(tx, s, r.issueRound);
            r.status = Model::Listed;
            r.issueSize = 0;
            r.phaseMs = now;
        } else if (r.status == Model::Listed && r.issueBase > 0 &&
                   static_cast<__int128>(r.price) * 100 >=
                       static_cast<__int128>(r.issueBase) * m_config.issueTriggerPercent) {
            r.status = Model::Issuing;
            r.issueRound += 1;
            r.issueSize = std::max(m_config.minIssueSize, r.issued * m_config.issueSizePercent / 100);
            r.subscribed = 0;
            r.issueBase = r.price;
            r.phaseMs = now;
            Notify(tx, r.ownerId, "你的文字「" + r.name + "」开始增发");
        }
        if (r.status == Model::Listed || r.status == Model::Issuing)
            r.prevClose = r.price;
        tx.Stock(id);
    }
    m_day = today;
    tx.Meta();
}

void Game::Tick()
{
    Command([&](Tx& tx) -> int32_t {
        int64_t now = m_clock.NowMs();
        int64_t today = m_clock.Day(now);
        if (today != m_day)
            RollDay(tx, today);
        for (auto& [id, s] : m_stocks) {
            Model::Stock& r = s.row;
            if (r.status == Model::Reviewing && now - r.createdMs >= m_config.reviewDelay.count()) {
                bool blocked =
                    std::any_of(m_config.blockedNames.begin(), m_config.blockedNames.end(), [&](const std::string& b) {
                        return !b.empty() && r.name.find(b) != std::string::npos;
                    });
                r.status = blocked ? Model::Rejected : Model::Collecting;
                r.phaseMs = now;
                if (blocked)
                    NameFreed(r);
                tx.Stock(id);
                Notify(tx, r.ownerId,
                       blocked ? "你创建的文字「" + r.name + "」未通过审核"
                               : "你创建的文字「" + r.name + "」已通过审核，开始众筹");
            } else if (r.status == Model::Collecting &&
                       now - r.phaseMs >= m_config.collectDays * m_clock.DayLengthMs()) {
                RefundClaims(tx, s);
                r.status = Model::Failed;
                r.phaseMs = now;
                NameFreed(r);
                Notify(tx, r.ownerId, "你的文字「" + r.name + "」众筹未达成，申购款已退回");
            } else if (r.status == Model::Preparing && now - r.phaseMs >= m_config.preparingPeriod.count()) {
                ListWord(tx, s, now);
            }
        }
        return 0;
    });
    RefreshRanking();
}

void Game::NameFreed(const Model::Stock& s)
{
    auto it = m_takenNames.find(s.name);
    if (it != m_takenNames.end() && it->second == s.id)
        m_takenNames.erase(it);
}

void Game::BoardStatistic(int32_t board, pb::BoardStaticsInfo* out) const
{
    std::shared_lock lock(m_mutex);
    struct Figures
    {
        int64_t value = 0;
        __int128 diff = 0;
        __int128 prevValue = 0;
        int64_t collecting = 0;
        int64_t preparing = 0;
    };
    std::map<int32_t, Figures> byTopic;
    for (auto& [id, t] : m_topics)
        if (t.parentId >= 1)
            byTopic[id];
    std::vector<const StockState*> onBoard;
    int64_t amount = 0;
    __int128 value = 0;
    for (auto& [id, s] : m_stocks) {
        auto f = byTopic.find(s.row.topicId);
        if (f != byTopic.end()) {
            if (s.row.status == Model::Collecting)
                f->second.collecting += RestClaim(s);
            if (s.row.status == Model::Preparing)
                f->second.preparing += RestClaim(s);
        }
        if (!OnBoard(s, board))
            continue;
        onBoard.push_back(&s);
        int64_t mv = MarketValue(s);
        value += mv;
        amount += board == 4 ? s.row.issued : s.row.subscribed;
        if (f != byTopic.end()) {
            f->second.value = Clamp64(static_cast<__int128>(f->second.value) + mv);
            if (board == 4) {
                f->second.diff += static_cast<__int128>(s.row.price - s.row.prevClose) * s.row.issued;
                f->second.prevValue += static_cast<__int128>(s.row.prevClose) * s.row.issued;
            }
        }
    }
    out->set_count(static_cast<int32_t>(onBoard.size()));
    out->set_amount(amount);
    out->set_value(Clamp64(value));
    std::sort(onBoard.begin(), onBoard.end(), [this](const StockState* x, const StockState* y) {
        int64_t a = MarketValue(*x), b = MarketValue(*y);
        return a != b ? a > b : x->row.id < y->row.id;
    });
    for (size_t i = 0; i < onBoard.size() && i < 5; ++i)
        FillBrief(*onBoard[i], out->add_recommend());

    std::vector<std::pair<int32_t, Figures>> topics(byTopic.begin(), byTopic.end());
    std::stable_sort(topics.begin(), topics.end(), [board](auto& x, auto& y) {
        int64_t a = board == 1 ? x.second.collecting : board == 3 ? x.second.preparing : x.second.value;
        int64_t b = board == 1 ? y.second.collecting : board == 3 ? y.second.preparing : y.second.value;
        return a > b;
    });
    for (auto& [id, f] : topics) {
        auto* d = out->add_topicdata();
        d->set_id(id);
        int64_t diff = Clamp64(f.diff);
        d->set_diff(Money::ClampInt32(diff));
        d->set_diffpercentage(f.prevValue > 0 ? Money::ClampInt32(Clamp64(f.diff * 10000 / f.prevValue)) : 0);
        d->set_marketvalue(f.value);
        d->set_collecting(f.collecting);
        d->set_preparing(f.preparing);
    }
}

void Game::GetTopicStock(const pb::BoardPager& pager, pb::StockBriefPage* out) const
{
    std::shared_lock lock(m_mutex);
    int32_t topic = pager.topic();
    std::set<int32_t> topics;
    if (topic >= 1) {
        auto t = m_topics.find(topic);
        if (t != m_topics.end()) {
            topics.insert(topic);
            if (t->second.parentId < 1)
                for (auto& [id, child] : m_topics)
                    if (child.parentId == topic)
                        topics.insert(id);
        }
    }
    std::vector<const StockState*> list;
    bool all = topic < 0;
    if (all || !topics.empty())
        for (auto& [id, s] : m_stocks)
            if (OnBoard(s, pager.board()) && (all || topics.count(s.row.topicId)))
                list.push_back(&s);
    std::sort(list.begin(), list.end(), [this](const StockState* x, const StockState* y) {
        int64_t a = MarketValue(*x), b = MarketValue(*y);
        return a != b ? a > b : x->row.id < y->row.id;
    });
    Paginate(list, PageOf(pager.pager()), out->mutable_page(),
             [&](const StockState* s) { FillBrief(*s, out->add_content()); });
}

void Game::GetAllTopicInfo(pb::AllTopicInfo* out) const
{
    std::shared_lock lock(m_mutex);
    for (int32_t id : m_topicOrder) {
        const Model::Topic& t = m_topics.at(id);
        auto* e = out->add_content();
        e->set_id(t.id);
        e->set_name(t.name);
        e->set_status(t.status);
        e->set_parentid(t.parentId);
    }
}

namespace {
void FillOrder(const Model::Order& o, const std::string& stockName, pb::OrderInfo* out)
{
    out->set_id(Money::ClampInt32(o.id));
    out->set_type(o.type);
    out->set_ownerid(o.accountId);
    out->set_stockname(stockName);
    out->set_amount(o.amount);
    out->set_price(o.price);
    out->set_totalmoney(o.price * o.amount);
    out->set_status(o.status);
}
} // namespace

void Game::ListStockOrder(const pb::StockOrderPager& pager, pb::OrderPage* out) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_stocks.find(pager.stockid());
    if (it == m_stocks.end())
        return;
    std::vector<const Model::Order*> list;
    for (auto o = it->second.recentOrders.rbegin(); o != it->second.recentOrders.rend(); ++o)
        list.push_back(o->get());
    Paginate(list, PageOf(pager.pager()), out->mutable_page(),
             [&](const Model::Order* o) { FillOrder(*o, it->second.row.name, out->add_content()); });
}

void Game::ListOrder(int32_t me, const pb::Pager& pager, pb::OrderPage* out) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return;
    std::vector<const Model::Order*> list;
    for (auto o = a->second.recentOrders.rbegin(); o != a->second.recentOrders.rend(); ++o)
        list.push_back(o->get());
    Paginate(list, PageOf(pager), out->mutable_page(),
             [&](const Model::Order* o) { FillOrder(*o, m_stocks.at(o->stockId).row.name, out->add_content()); });
}

int32_t Game::CreateOrder(int32_t me, const pb::CreateOrderForm& form)
{
    return Command([&](Tx& tx) -> int32_t {
        int32_t type = form.type();
        int64_t price = form.price();
        int64_t amount = form.amount();
        if ((type != 0 && type != 1) || amount < 1 || amount > m_config.maxOrderAmount || price <= 0)
            return ResultCode::Param;
        auto it = m_stocks.find(form.stockid());
        auto acc = m_accounts.find(me);
        if (it == m_stocks.end() || acc == m_accounts.end())
            return ResultCode::TargetNotFound;
        StockState& s = it->second;
        if (s.row.status != Model::Listed && s.row.status != Model::Issuing)
            return ResultCode::StockNotAvailable;
        if (price > UpLimit(s))
            return ResultCode::StockPriceUpLimit;
        if (price < DownLimit(s))
            return ResultCode::StockPriceDownLimit;
        AccountState& a = acc->second;
        if (a.openOrders >= m_config.maxOpenOrdersPerPlayer)
            return ResultCode::NoTimes;
        // Both sides: a sell's price x amount is its totalMoney and the money its fills can pay out.
        auto cost = Money::Mul(price, amount);
        auto total = cost ? Money::Add(*cost, Money::Fee(*cost)) : std::nullopt;
        if (!total)
            return ResultCode::Param;
        int64_t lock = 0;
        if (type == 1) {
            if (a.row.balance < *total)
                return ResultCode::MoneyNotEnough;
            lock = *total;
        } else {
            auto h = a.holdings.find(s.row.id);
            if (h == a.holdings.end() || h->second.free < amount)
                return ResultCode::CountNotEnough;
        }

        int64_t now = m_clock.NowMs();
        auto order = std::make_shared<Model::Order>();
        Model::Order& o = *order;
        o.id = m_nextOrderId++;
        o.accountId = me;
        o.stockId = s.row.id;
        o.type = type;
        o.price = price;
        o.amount = amount;
        o.locked = lock;
        o.day = m_day;
        o.timeMs = now;
        if (type == 1) {
            a.row.balance -= lock;
            a.lockedOrders += lock;
        } else {
            Model::Holding& h = a.holdings.at(s.row.id);
            h.free -= amount;
            h.locked += amount;
            tx.Holding(me, s.row.id);
        }
        m_openOrders[o.id] = order;
        ++a.openOrders;
        Remember(s, a, order);
        tx.Account(me);
        tx.Order(order);

        std::vector<OrderBook::Fill> fills;
        s.book.Submit(o.id, me, type == 1 ? OrderBook::Side::Buy : OrderBook::Side::Sell, price, amount, fills);
        for (const auto& f : fills)
            SettleFill(tx, s, o, f, now);
        if (o.filled == o.amount) {
            m_openOrders.erase(o.id);
            --a.openOrders;
        }
        if (!fills.empty()) {
            tx.Stock(s.row.id);
            tx.Meta();
        }
        return ResultCode::Success;
    });
}

int32_t Game::CancelOrder(int32_t me, int64_t orderId)
{
    return Command([&](Tx& tx) -> int32_t {
        auto it = m_openOrders.find(orderId);
        // Another player's order answers as if it did not exist: ids are sequential, so telling
        // "not yours" from "no such order" would show who traded when.
        if (it == m_openOrders.end() || it->second->accountId != me)
            return ResultCode::TargetNotFound;
        std::shared_ptr<Model::Order> order = it->second;
        Model::Order& o = *order;
        StockState& s = m_stocks.at(o.stockId);
        AccountState& a = m_accounts.at(me);
        s.book.Remove(o.id);
        if (o.type == 1) {
            a.row.balance += o.locked;
            a.lockedOrders -= o.locked;
            o.locked = 0;
        } else {
            Model::Holding& h = HoldingOf(a, s.row.id);
            int64_t rest = o.amount - o.filled;
            h.locked -= rest;
            h.free += rest;
            tx.Holding(me, s.row.id);
        }
        o.status = Model::Cancelled;
        --a.openOrders;
        m_openOrders.erase(it);
        tx.Order(order);
        tx.Account(me);
        return ResultCode::Success;
    });
}

void Game::SettleFill(Tx& tx, StockState& s, Model::Order& incoming, const OrderBook::Fill& fill, int64_t now)
{
    auto restingIt = m_openOrders.find(fill.restingId);
    std::shared_ptr<Model::Order> restingPtr = restingIt->second;
    Model::Order& resting = *restingPtr;
    Model::Order& buy = incoming.type == 1 ? incoming : resting;
    Model::Order& sell = incoming.type == 1 ? resting : incoming;
    AccountState& buyer = m_accounts.at(buy.accountId);
    AccountState& seller = m_accounts.at(sell.accountId);
    Model::Holding& buyerHolding = HoldingOf(buyer, s.row.id);
    Model::Holding& sellerHolding = HoldingOf(seller, s.row.id);
    bool buyerHeld = buyerHolding.free + buyerHolding.locked > 0;
    bool sellerHeld = sellerHolding.free + sellerHolding.locked > 0;

    int64_t q = fill.amount;
    int64_t total = fill.price * q;
    // The seller's cost basis shrinks by the average cost of what it sold, before the buyer's grows,
    // so a word traded with oneself keeps its cost.
    {
        int64_t heldBefore = sellerHolding.free + sellerHolding.locked;
        int64_t soldCost =
            heldBefore > 0 ? Clamp64(static_cast<__int128>(sellerHolding.cost) * q / heldBefore) : sellerHolding.cost;
        sellerHolding.cost -= soldCost;
    }

    int64_t buyFee = Money::FeeIncrement(buy.traded, total);
    buy.traded += total;
    buy.filled += q;
    buy.locked -= total + buyFee;
    buyer.lockedOrders -= total + buyFee;
    // Release what the rest of the order can no longer need (it may have bought below its limit).
    int64_t restCost = buy.price * (buy.amount - buy.filled);
    int64_t need = restCost + Money::FeeIncrement(buy.traded, restCost);
    int64_t excess = buy.locked - need;
    buy.locked -= excess;
    buyer.lockedOrders -= excess;
    buyer.row.balance += excess;
    buyerHolding.free += q;
    buyerHolding.cost += total + buyFee;

    int64_t sellFee = Money::FeeIncrement(sell.traded, total);
    sell.traded += total;
    sell.filled += q;
    sellerHolding.locked -= q;
    seller.row.balance += total - sellFee;

    bool buyerHolds = buyerHolding.free + buyerHolding.locked > 0;
    bool sellerHolds = sellerHolding.free + sellerHolding.locked > 0;
    if (&buyerHolding == &sellerHolding)
        s.shareholders += (buyerHolds ? 1 : 0) - (buyerHeld ? 1 : 0);
    else
        s.shareholders += (buyerHolds ? 1 : 0) - (buyerHeld ? 1 : 0) + (sellerHolds ? 1 : 0) - (sellerHeld ? 1 : 0);

    int64_t fees = buyFee + sellFee;
    int64_t bonus = fees / 2;
    m_removed += fees - bonus;
    if (bonus > 0) {
        AccountState& owner = m_accounts.at(s.row.ownerId);
        owner.row.balance += bonus;
        Model::Bonus b{m_nextBonusId++, owner.row.id, s.row.id, Model::BonusTradeFee, bonus, now};
        owner.bonuses.push_back(b);
        if (owner.bonuses.size() > RecentBonuses)
            owner.bonuses.pop_front();
        tx.Op([b](Store& st) { st.SaveBonus(b); });
        tx.Account(owner.row.id);
    }

    for (Model::Order* o : {&buy, &sell})
        o->status = o->filled == o->amount ? Model::Filled : Model::PartlyFilled;
    if (fill.restingDone) {
        m_openOrders.erase(restingIt);
        --m_accounts.at(resting.accountId).openOrders;
    }

    s.row.price = fill.price;
    RecordPrice(tx, s, fill.price, now);
    RecordCandle(tx, s, fill.price, q);
    tx.Account(buyer.row.id);
    tx.Account(seller.row.id);
    tx.Holding(buyer.row.id, s.row.id);
    tx.Holding(seller.row.id, s.row.id);
    tx.Order(restingPtr);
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

Game::Totals Game::MoneyTotals() const
{
    std::shared_lock lock(m_mutex);
    return TotalsLocked();
}

Game::Totals Game::TotalsLocked() const
{
    Totals t;
    t.granted = m_granted;
    t.removed = m_removed;
    for (auto& [id, a] : m_accounts)
        t.balances += a.row.balance;
    for (auto& [id, o] : m_openOrders)
        t.lockedInOrders += o->locked;
    for (auto& [id, c] : m_claims)
        if (c.state == Model::ClaimWaiting)
            t.pendingClaims += c.price * c.amount;
    return t;
}

std::string Game::Audit() const
{
    // One lock for the whole check: money and shares must add up in the same state.
    std::shared_lock lock(m_mutex);
    Totals t = TotalsLocked();
    char buf[256];
    if (t.balances + t.lockedInOrders + t.pendingClaims + t.removed != t.granted) {
        std::snprintf(buf, sizeof buf,
                      "money: balances %lld + orders %lld + claims %lld + removed %lld != granted %lld",
                      (long long)t.balances, (long long)t.lockedInOrders, (long long)t.pendingClaims,
                      (long long)t.removed, (long long)t.granted);
        return buf;
    }
    std::map<int32_t, int64_t> lockedByAccount, claimsByAccount, openByAccount;
    std::map<std::pair<int32_t, int32_t>, int64_t> sellLocked;
    for (auto& [id, o] : m_openOrders) {
        if (o->locked < 0 || o->filled > o->amount)
            return "order " + std::to_string(id) + " is inconsistent";
        ++openByAccount[o->accountId];
        if (o->type == 1)
            lockedByAccount[o->accountId] += o->locked;
        else
            sellLocked[{o->accountId, o->stockId}] += o->amount - o->filled;
    }
    for (auto& [id, c] : m_claims)
        if (c.state == Model::ClaimWaiting)
            claimsByAccount[c.accountId] += c.price * c.amount;
    std::map<int32_t, int64_t> sharesByStock;
    for (auto& [id, a] : m_accounts) {
        if (a.row.balance < 0)
            return "account " + std::to_string(id) + " has a negative balance";
        if (a.lockedOrders != lockedByAccount[id] || a.lockedClaims != claimsByAccount[id] ||
            a.openOrders != openByAccount[id])
            return "account " + std::to_string(id) + " has wrong locked money";
        for (auto& [sid, h] : a.holdings) {
            if (h.free < 0 || h.locked < 0)
                return "account " + std::to_string(id) + " has a negative holding";
            if (h.cost < 0 || (h.free + h.locked == 0 && h.cost != 0))
                return "account " + std::to_string(id) + " has a cost of " + std::to_string(h.cost) + " for " +
                       std::to_string(h.free + h.locked) + " shares of word " + std::to_string(sid);
            if (h.locked != sellLocked[{id, sid}])
                return "account " + std::to_string(id) + " has wrong locked shares";
            sharesByStock[sid] += h.free + h.locked;
        }
    }
    size_t bookOrders = 0;
    for (auto& [id, s] : m_stocks) {
        if (sharesByStock[id] != s.row.issued)
            return "word " + std::to_string(id) + ": holdings " + std::to_string(sharesByStock[id]) + " != issued " +
                   std::to_string(s.row.issued);
        bookOrders += s.book.OrderCount();
    }
    if (bookOrders != m_openOrders.size())
        return "order books and open orders disagree";
    return {};
}
