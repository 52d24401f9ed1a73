#include "game/GameDetail.h"

#include <ranges>

// The queries: the state read under the shared lock into plain results.

using namespace GameDetail;

// Takes no lock itself: the queries call it from inside their own shared lock, so it must not
// start locking m_mutex.
Results::WordBrief Game::BriefOf(const StockState& s) const
{
    Results::WordBrief b;
    b.id = s.row.id;
    b.name = s.row.name;
    b.price = s.row.price;
    // The change is in hundredths of a percent: a price of 1100 against a previous close of 1000
    // gives 100 * 10000 / 1000 = 1000, meaning 10.00%. A previous close of zero or less gives 0
    // instead of a division by zero.
    b.changePercent = Money::Percent100(s.row.price - s.row.prevClose, s.row.prevClose);
    b.marketValue = MarketValue(s);
    b.status = s.row.status;
    b.ownerId = s.row.ownerId;
    return b;
}

// Like the stock version, this relies on the caller's lock, since the assets are worked out from
// live state.
Results::PlayerBrief Game::BriefOf(const AccountState& a) const
{
    return Results::PlayerBrief{a.row.id, a.row.name, AssetsOf(a), RankOf(a.row.id), a.followers};
}

// An unknown account yields a default-constructed result rather than an error. The holdings are
// walked once, feeding both the list of largest positions and the per-topic totals.
Results::AccountInfo Game::GetInfo(int32_t me) const
{
    std::shared_lock lock(m_mutex);
    Results::AccountInfo out;
    auto it = m_accounts.find(me);
    if (it == m_accounts.end())
        return out;
    const AccountState& a = it->second;
    out.id = a.row.id;
    out.phone = a.row.phone;
    out.name = a.row.name;
    out.assets = AssetsOf(a);
    out.balance = a.row.balance;
    // Money set aside for open orders and for undelivered claims has already left the balance, so
    // it is reported separately and the two figures do not overlap.
    out.pendingBalance = a.lockedOrders + a.lockedClaims;

    // One valued position. It points at the stock instead of copying it, which is fine because the
    // vector dies before the lock does.
    struct Line
    {
        const StockState* s;
        int64_t amount;
        int64_t value;
    };
    std::vector<Line> lines;
    std::map<int32_t, int64_t> byTopic;
    for (auto& [stockId, h] : a.holdings) {
        // Locked shares still belong to the player, so they count towards the position. A holding
        // whose two parts add up to zero can remain in the map and is skipped.
        int64_t n = h.free + h.locked;
        if (n <= 0)
            continue;
        const StockState& s = m_stocks.at(stockId);
        // The product is formed in 128 bits and then clamped, so a large position at a high price
        // cannot wrap to a negative value and sink in the sort.
        int64_t value = Clamp64(static_cast<__int128>(n) * s.row.price);
        lines.push_back({&s, n, value});
        byTopic[s.row.topicId] += value;
    }
    // Equal values fall back to the lower stock id, which keeps the order the same from one call
    // to the next.
    std::sort(lines.begin(), lines.end(),
              [](auto& x, auto& y) { return x.value != y.value ? x.value > y.value : x.s->row.id < y.s->row.id; });
    for (size_t i = 0; i < lines.size() && i < 3; ++i)
        out.largestHoldings.push_back(
            Results::HoldingLine{lines[i].s->row.name, lines[i].s->row.price, lines[i].amount, lines[i].value});
    // The map is ordered by topic id, so it is copied to a vector to be sorted by value. With
    // topic totals 5:300, 7:900 and 9:300 the result is 7, 5, 9.
    std::vector<std::pair<int32_t, int64_t>> topics(byTopic.begin(), byTopic.end());
    std::sort(topics.begin(), topics.end(),
              [](auto& x, auto& y) { return x.second != y.second ? x.second > y.second : x.first < y.first; });
    for (size_t i = 0; i < topics.size() && i < 3; ++i)
        out.preferredTopics.push_back(topics[i].first);

    int64_t now = m_clock.NowMs();
    // A lastAdMs of 0 counts as no ad watched yet and skips the cooldown. Otherwise the ad is
    // available again from the exact millisecond at which the cooldown has elapsed.
    out.canWatchAd = a.row.lastAdMs == 0 || now - a.row.lastAdMs >= m_config.adCooldown.count();
    return out;
}

Results::Paged<Results::WordBrief> Game::MyWatch(int32_t me, Forms::Page page) const
{
    std::shared_lock lock(m_mutex);
    std::vector<const StockState*> list;
    if (auto a = m_accounts.find(me); a != m_accounts.end())
        for (int32_t id : a->second.Extra().watches)
            list.push_back(&m_stocks.at(id));
    return Paginate<Results::WordBrief>(list, PageOf(page), [&](const StockState* s) { return BriefOf(*s); });
}

// Applies the same test as GetInfo: free and locked shares together must be above zero, so a
// position that is entirely locked in sell orders still shows.
Results::Paged<Results::WordBrief> Game::MyHolding(int32_t me, Forms::Page page) const
{
    std::shared_lock lock(m_mutex);
    std::vector<const StockState*> list;
    if (auto a = m_accounts.find(me); a != m_accounts.end())
        for (auto& [id, h] : a->second.holdings)
            if (h.free + h.locked > 0)
                list.push_back(&m_stocks.at(id));
    return Paginate<Results::WordBrief>(list, PageOf(page), [&](const StockState* s) { return BriefOf(*s); });
}

Results::Paged<Results::ClaimRow> Game::MyClaim(int32_t me, Forms::Page page) const
{
    std::shared_lock lock(m_mutex);
    std::vector<const Model::Claim*> list;
    if (auto a = m_accounts.find(me); a != m_accounts.end())
        for (int64_t id : std::views::reverse(a->second.Extra().claims))
            list.push_back(&m_claims.at(id));
    return Paginate<Results::ClaimRow>(list, PageOf(page), [&](const Model::Claim* c) {
        return Results::ClaimRow{c->state, m_stocks.at(c->stockId).row.name, c->price, c->amount, c->price * c->amount,
                                 c->timeMs};
    });
}

Results::Paged<Results::BonusRow> Game::MyBonus(int32_t me, Forms::Page page) const
{
    std::shared_lock lock(m_mutex);
    std::vector<const Model::Bonus*> list;
    if (auto a = m_accounts.find(me); a != m_accounts.end())
        for (const Model::Bonus& b : std::views::reverse(a->second.Extra().bonuses))
            list.push_back(&b);
    return Paginate<Results::BonusRow>(list, PageOf(page), [&](const Model::Bonus* b) {
        auto s = m_stocks.find(b->stockId);
        return Results::BonusRow{b->type, s == m_stocks.end() ? std::string() : s->second.row.name, b->value,
                                 b->timeMs};
    });
}

Results::Paged<Results::PlayerBrief> Game::SearchUser(const std::string& key, Forms::Page page) const
{
    Page pg = PageOf(page);
    std::shared_lock lock(m_mutex);
    std::optional<int32_t> byId;
    if (auto id = ParseId(key); id && m_accounts.count(*id))
        byId = id;
    auto found = m_accountNames.Find(key, static_cast<size_t>(pg.page * pg.size), static_cast<size_t>(pg.size), byId);
    std::vector<Results::PlayerBrief> items;
    items.reserve(found.ids.size());
    for (int32_t id : found.ids)
        items.push_back(BriefOf(m_accounts.at(id)));
    return PageFrom(pg, static_cast<int64_t>(found.total), std::move(items));
}

Results::Paged<Results::PlayerBrief> Game::GetRanking(Forms::Page page) const
{
    Page pg = PageOf(page);
    const int64_t from = pg.page * pg.size;
    auto place = static_cast<int32_t>(std::min<int64_t>(from, INT32_MAX));
    std::vector<Results::PlayerBrief> items;
    // The first page, which is what players open, comes from the published snapshot.
    auto top = m_ranking.Current();
    if (from + pg.size <= static_cast<int64_t>(top->entries.size()) || top->total <= top->entries.size()) {
        for (int64_t i = from; i < static_cast<int64_t>(top->entries.size()) && i < from + pg.size; ++i) {
            const Ranking::Entry& r = top->entries[static_cast<size_t>(i)];
            items.push_back(Results::PlayerBrief{r.id, r.name, r.assets, ++place, r.followers});
        }
        return PageFrom(pg, static_cast<int64_t>(top->total), std::move(items));
    }
    auto [ranked, total] = m_ranking.Page(static_cast<size_t>(from), static_cast<size_t>(pg.size));
    std::shared_lock lock(m_mutex);
    for (const Ranking::Assets& r : ranked) {
        const AccountState& a = m_accounts.at(r.id);
        items.push_back(Results::PlayerBrief{r.id, a.row.name, r.assets, ++place, a.followers});
    }
    return PageFrom(pg, static_cast<int64_t>(total), std::move(items));
}

Results::Paged<Results::PlayerBrief> Game::MyFollowee(int32_t me) const
{
    std::shared_lock lock(m_mutex);
    Results::Paged<Results::PlayerBrief> out;
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return out;
    out.totalPages = a->second.Extra().followees.empty() ? 0 : 1;
    for (int32_t id : a->second.Extra().followees)
        out.items.push_back(BriefOf(m_accounts.at(id)));
    return out;
}

int32_t Game::MyFollower(int32_t me) const
{
    std::shared_lock lock(m_mutex);
    auto a = m_accounts.find(me);
    return a == m_accounts.end() ? 0 : a->second.followers;
}

Results::MessagePage Game::GetMessages(int32_t me, int32_t page) const
{
    std::shared_lock lock(m_mutex);
    Results::MessagePage out;
    out.page = page;
    auto a = m_accounts.find(me);
    if (a == m_accounts.end())
        return out;
    const auto& msgs = a->second.Extra().messages;
    out.total = static_cast<int32_t>(std::min<size_t>(msgs.size(), INT32_MAX));
    if (page >= 0 && page < out.total)
        out.message = msgs[msgs.size() - 1 - static_cast<size_t>(page)]; // newest first
    return out;
}

std::optional<Results::PlayerDetail> Game::GetUser(int32_t me, int32_t target) const
{
    std::shared_lock lock(m_mutex);
    auto b = m_accounts.find(target);
    if (b == m_accounts.end())
        return std::nullopt;
    auto a = m_accounts.find(me);
    return Results::PlayerDetail{BriefOf(b->second),
                                 a != m_accounts.end() && a->second.Extra().followees.count(target) > 0};
}

std::optional<Results::WordDetail> Game::GetStock(int32_t me, int32_t stockId) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_stocks.find(stockId);
    if (it == m_stocks.end())
        return std::nullopt;
    const StockState& s = it->second;
    const Model::Stock& r = s.row;
    auto a = m_accounts.find(me);
    auto owner = m_accounts.find(r.ownerId);

    Results::WordDetail d;
    d.id = r.id;
    d.code = SixDigits(r.id);
    d.name = r.name;
    d.title = r.title;
    d.description = r.description;
    d.topicId = r.topicId;
    d.status = r.status;
    d.ownerId = r.ownerId;
    d.ownerName = owner == m_accounts.end() ? std::string() : owner->second.row.name;
    bool firstIssue = r.status == Model::Collecting || r.status == Model::Preparing;
    d.shares = r.issued + r.subscribed;
    d.collectingShares = firstIssue ? std::min(r.subscribed, m_config.collectTarget) : 0;
    d.preparingShares =
        r.status == Model::Preparing ? r.subscribed - std::min(r.subscribed, m_config.collectTarget) : 0;
    d.circulating = r.issued;
    d.circulatingLimit =
        r.status == Model::Issuing ? r.issued + r.issueSize : (firstIssue ? m_config.firstIssueSize : r.issued);
    d.price = r.price;
    d.change = r.price - r.prevClose;
    d.changePercent = Money::Percent100(r.price - r.prevClose, r.prevClose);
    d.marketValue = MarketValue(s);
    d.watchers = s.watchers;
    d.shareholders = static_cast<int32_t>(s.holders.size());

    if (a != m_accounts.end()) {
        d.watching = a->second.Extra().watches.count(stockId) > 0;
        auto h = a->second.holdings.find(stockId);
        if (h != a->second.holdings.end())
            d.myShares = h->second.free + h->second.locked;
        d.canClaim = CanClaim(me, s);
    }
    d.upLimit = UpLimit(s);
    d.downLimit = DownLimit(s);
    d.restClaim = RestClaim(s);
    d.prices.assign(s.prices.begin(), s.prices.end());
    for (const auto& l : s.book.Levels(OrderBook::Side::Buy, BookLevels))
        d.bids.push_back(Results::PriceLevel{l.price, l.amount});
    for (const auto& l : s.book.Levels(OrderBook::Side::Sell, BookLevels))
        d.asks.push_back(Results::PriceLevel{l.price, l.amount});
    return d;
}

Results::Paged<Results::WordBrief> Game::SearchStock(const std::string& key, Forms::Page page) const
{
    Page pg = PageOf(page);
    std::shared_lock lock(m_mutex);
    std::optional<int32_t> byId;
    if (auto id = ParseId(key); id)
        if (auto s = m_stocks.find(*id); s != m_stocks.end() && Visible(s->second))
            byId = id;
    auto found = m_stockNames.Find(key, static_cast<size_t>(pg.page * pg.size), static_cast<size_t>(pg.size), byId);
    std::vector<Results::WordBrief> items;
    items.reserve(found.ids.size());
    for (int32_t id : found.ids)
        items.push_back(BriefOf(m_stocks.at(id)));
    return PageFrom(pg, static_cast<int64_t>(found.total), std::move(items));
}

void Game::RefreshBoards()
{
    std::lock_guard refresh(m_refreshMutex);
    std::vector<int32_t> ids;
    std::optional<std::vector<Model::Topic>> topics;
    {
        std::shared_lock lock(m_mutex);
        ids = m_boardWords.Take();
        if (m_topicsChanged) {
            m_topicsChanged = false;
            topics.emplace();
            for (const auto& [id, t] : m_topics)
                topics->push_back(t);
        }
    }
    if (ids.empty() && !topics)
        return;
    // A piece at a time, as the ranking's refresh does.
    constexpr size_t Piece = 4096;
    std::vector<Boards::Word> changed;
    std::vector<int32_t> gone;
    for (size_t from = 0; from < ids.size(); from += Piece) {
        std::shared_lock lock(m_mutex);
        for (size_t i = from; i < std::min(ids.size(), from + Piece); ++i) {
            const StockState& s = m_stocks.at(ids[i]);
            if (!Visible(s))
                gone.push_back(ids[i]); // on no board
            else
                changed.push_back(Boards::Word{BriefOf(s), s.row.topicId, s.row.prevClose, s.row.issued,
                                               s.row.subscribed, RestClaim(s), s.dayTurnover});
        }
    }
    // The boards take them with the game let go.
    m_boards.Update(changed, gone, topics ? &*topics : nullptr);
}

Results::BoardStatistics Game::BoardStatistic(int32_t board) const
{
    return m_boards.Current()->Of(board);
}

Results::Paged<Results::WordBrief> Game::GetTopicStock(int32_t board, int32_t topic, Forms::Page page) const
{
    Page pg = PageOf(page);
    auto [words, total] =
        m_boards.Page(board, topic, static_cast<size_t>(pg.page * pg.size), static_cast<size_t>(pg.size));
    return PageFrom(pg, static_cast<int64_t>(total), std::move(words));
}

// Follows m_topicOrder, not the map's own order. Each id in it must be present in m_topics.
std::vector<Model::Topic> Game::GetAllTopicInfo() const
{
    std::shared_lock lock(m_mutex);
    std::vector<Model::Topic> out;
    out.reserve(m_topicOrder.size());
    for (int32_t id : m_topicOrder)
        out.push_back(m_topics.at(id));
    return out;
}

namespace {
Results::OrderRow RowOf(const Model::Order& o, const std::string& stockName)
{
    return Results::OrderRow{o.id, o.type, o.accountId, stockName, o.amount, o.price, o.price * o.amount, o.status};
}
} // namespace

// An unknown stock gives nullopt, which the caller can tell apart from a known stock with no
// recent orders.
std::optional<Results::Paged<Results::OrderRow>> Game::ListStockOrder(int32_t stockId, Forms::Page page) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_stocks.find(stockId);
    if (it == m_stocks.end())
        return std::nullopt;
    std::vector<const Model::Order*> list;
    // Walks from the back of recentOrders and borrows raw pointers. The container keeps ownership,
    // so they hold only under the lock.
    for (auto o = it->second.recentOrders.rbegin(); o != it->second.recentOrders.rend(); ++o)
        list.push_back(o->get());
    return Paginate<Results::OrderRow>(list, PageOf(page),
                                       [&](const Model::Order* o) { return RowOf(*o, it->second.row.name); });
}

Results::Paged<Results::OrderRow> Game::ListOrder(int32_t me, Forms::Page page) const
{
    std::shared_lock lock(m_mutex);
    std::vector<const Model::Order*> list;
    if (auto a = m_accounts.find(me); a != m_accounts.end())
        for (const auto& o : std::views::reverse(a->second.Extra().recentOrders))
            list.push_back(o.get());
    return Paginate<Results::OrderRow>(
        list, PageOf(page), [&](const Model::Order* o) { return RowOf(*o, m_stocks.at(o->stockId).row.name); });
}
