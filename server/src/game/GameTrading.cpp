#include "game/GameDetail.h"

// Trading: day limits, orders and their cancelling, matching and the settlement of each fill,
// the chart and the candles, expiry.

using namespace GameDetail;

// Keeps one chart point per time bucket: a later trade in the same bucket overwrites the point,
// and a new bucket drops the oldest point once PricePoints is passed. A game day of 24 hours gives
// buckets of 15 minutes. The row key carries the bucket, so repeated saves of one point share a
// key.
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
    tx.Op({Committer::RowKey{7, s.row.id, s.prices.back().bucket},
           [id = s.row.id, p = s.prices.back()](Store& st) { st.SavePrice(id, p); }});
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
    // Each fill rewrites the day's candle: a batch of fills of one word writes it once.
    tx.Op({Committer::RowKey{8, c.stockId, c.day}, [c](Store& st) { st.SaveCandle(c); }});
}

int64_t Game::UpLimit(const StockState& s) const
{
    if (s.row.status != Model::Listed && s.row.status != Model::Issuing)
        return s.row.price;
    int64_t base = s.row.prevClose;
    // The division rounds down, so a low price could get no room to move; base + 1 guarantees one
    // unit. With a limit of 10 percent, a base of 5 gives 5 + 0, raised to 6.
    return std::max(base + base * m_config.priceLimitPercent / 100, base + 1);
}

int64_t Game::DownLimit(const StockState& s) const
{
    if (s.row.status != Model::Listed && s.row.status != Model::Issuing)
        return s.row.price;
    int64_t base = s.row.prevClose;
    // Mirrors UpLimit with at least one unit of room downwards, but never below 1: at 10 percent a
    // base of 5 gives 4, and a base of 1 stays at 1.
    return std::max<int64_t>(1, std::min(base - base * m_config.priceLimitPercent / 100, base - 1));
}

// Leaves the book alone, so the caller must already have taken the order off it; otherwise a later
// fill would name an order no longer in m_openOrders. The iterator is invalid afterwards.
void Game::CloseOrder(Tx& tx, StockState& s, std::unordered_map<int64_t, std::shared_ptr<Model::Order>>::iterator it,
                      int32_t status)
{
    // This copy of the pointer keeps the order alive past the erase below, as o and tx.Order still
    // need it.
    std::shared_ptr<Model::Order> order = it->second;
    Model::Order& o = *order;
    AccountState& a = m_accounts.at(o.accountId);
    // What the order still holds goes back: a buy's money for the rest, a sell's unsold shares.
    if (o.type == 1) {
        a.row.balance += o.locked;
        a.lockedOrders -= o.locked;
        o.locked = 0;
    } else {
        Model::Holding& h = HoldingOf(a, s.row.id);
        // Only the unfilled part is still locked: a sell of 100 with 30 filled returns 70 to free.
        int64_t rest = o.amount - o.filled;
        h.locked -= rest;
        h.free += rest;
        tx.Holding(o.accountId, s.row.id);
    }
    o.status = status;
    --a.openOrders;
    m_openOrders.erase(it);
    tx.Order(order);
    tx.Account(o.accountId);
}

void Game::ExpireOrders(Tx& tx, StockState& s)
{
    for (const OrderBook::Entry& e : s.book.TakeAll())
        if (auto it = m_openOrders.find(e.id); it != m_openOrders.end())
            CloseOrder(tx, s, it, Model::Expired);
}

int32_t Game::CreateOrder(int32_t me, const Forms::Order& form)
{
    return Command([&](Tx& tx) { return PlaceOrder(tx, me, form); });
}

void Game::CreateOrder(int32_t me, const Forms::Order& form, Done done)
{
    // The lambda may capture by reference because Apply runs it before CommandThen returns; only
    // done outlives this call.
    CommandThen([&](Tx& tx) { return PlaceOrder(tx, me, form); }, std::move(done));
}

// Every refusal comes before the first change to the state, so a refused order leaves the Tx empty
// and nothing half done.
int32_t Game::PlaceOrder(Tx& tx, int32_t me, const Forms::Order& form)
{
    int32_t type = form.type;
    int64_t price = form.price;
    int64_t amount = form.amount;
    if ((type != 0 && type != 1) || amount < 1 || amount > m_config.maxOrderAmount || price <= 0)
        return ResultCode::Param;
    auto it = m_stocks.find(form.stockId);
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
        // A buy locks its worst case, the full amount at its own limit price plus the fee;
        // SettleFill gives back what cheaper fills save.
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
        // lockedOrders follows the locked money of the account's open buys, so each change to an
        // order's locked must be matched here, in SettleFill and in CloseOrder.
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
    // Tx keeps the pointer and copies the row only in Build, after matching, so the saved order
    // includes the fills below.
    tx.Order(order);

    std::vector<OrderBook::Fill> fills;
    s.book.Submit(o.id, me, type == 1 ? OrderBook::Side::Buy : OrderBook::Side::Sell, price, amount, fills);
    for (const auto& f : fills)
        SettleFill(tx, s, o, f, now);
    // SettleFill closes only resting orders, since the incoming one may go through several fills;
    // it is closed here once all are settled.
    if (o.filled == o.amount) {
        m_openOrders.erase(o.id);
        --a.openOrders;
    }
    // Fills change the word's price and m_removed, which live in the stock row and the meta row;
    // an order that only rests touches neither.
    if (!fills.empty()) {
        tx.Stock(s.row.id);
        tx.Meta();
    }
    return ResultCode::Success;
}

int32_t Game::CancelOrder(int32_t me, int64_t orderId)
{
    return Await([&](Done done) { CancelOrder(me, orderId, std::move(done)); });
}

void Game::CancelOrder(int32_t me, int64_t orderId, Done done)
{
    CommandThen(
        [&](Tx& tx) -> int32_t {
            auto it = m_openOrders.find(orderId);
            // Another player's order answers as if it did not exist: ids are sequential, so telling
            // "not yours" from "no such order" would show who traded when.
            if (it == m_openOrders.end() || it->second->accountId != me)
                return ResultCode::TargetNotFound;
            StockState& s = m_stocks.at(it->second->stockId);
            s.book.Remove(orderId);
            CloseOrder(tx, s, it, Model::Cancelled);
            return ResultCode::Success;
        },
        std::move(done));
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

    CountHolder(s, sellerHolding);
    CountHolder(s, buyerHolding);

    int64_t fees = buyFee + sellFee;
    int64_t bonus = fees / 2;
    m_removed += fees - bonus;
    if (bonus > 0) {
        AccountState& owner = m_accounts.at(s.row.ownerId);
        owner.row.balance += bonus;
        Model::Bonus b{m_nextBonusId++, owner.row.id, s.row.id, Model::BonusTradeFee, bonus, now};
        auto& bonuses = owner.EnsureExtra().bonuses;
        bonuses.push_back(b);
        if (bonuses.size() > RecentBonuses)
            bonuses.pop_front();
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
    s.dayTurnover += total;
    s.trades.push_back(Live::Trade{fill.price, q, now, incoming.type});
    if (s.trades.size() > LiveTrades)
        s.trades.pop_front();
    RecordPrice(tx, s, fill.price, now);
    RecordCandle(tx, s, fill.price, q);
    tx.Account(buyer.row.id);
    tx.Account(seller.row.id);
    tx.Holding(buyer.row.id, s.row.id);
    tx.Holding(seller.row.id, s.row.id);
    tx.Order(restingPtr);
}
