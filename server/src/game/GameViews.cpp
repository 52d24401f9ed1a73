#include "game/GameDetail.h"

// Views: the protocol's queries, which turn the state into replies under the read lock.

using namespace GameDetail;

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

void Game::FillAccountBrief(const AccountState& a, pb::AccountBrief* out) const
{
    out->set_id(a.row.id);
    out->set_name(a.row.name);
    out->set_assets(AssetsOf(a));
    out->set_rankings(RankOf(a.row.id));
    out->set_followers(a.followers);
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
        amount += board == Model::ListedBoard ? s.row.issued : s.row.subscribed;
        if (f != byTopic.end()) {
            f->second.value = Clamp64(static_cast<__int128>(f->second.value) + mv);
            if (board == Model::ListedBoard) {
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
        int64_t a = board == Model::CollectingBoard  ? x.second.collecting
                    : board == Model::PreparingBoard ? x.second.preparing
                                                     : x.second.value;
        int64_t b = board == Model::CollectingBoard  ? y.second.collecting
                    : board == Model::PreparingBoard ? y.second.preparing
                                                     : y.second.value;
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
