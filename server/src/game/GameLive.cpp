#include "game/GameDetail.h"

// The live side: what a committed command changed, as the players' screens follow it, and what a
// stream reads itself when a word comes onto its screen or a figure depends on the player.

using namespace GameDetail;

Live::Quote Game::QuoteOf(const StockState& s) const
{
    const Model::Stock& r = s.row;
    Live::Quote q;
    q.stockId = r.id;
    q.name = r.name;
    q.status = r.status;
    q.price = r.price;
    q.prevClose = r.prevClose;
    q.changePercent = Money::Percent100(r.price - r.prevClose, r.prevClose);
    q.marketValue = MarketValue(s);
    q.volume = !s.candles.empty() && s.candles.back().day == m_day ? s.candles.back().volume : 0;
    q.turnover = s.dayTurnover;
    q.upLimit = UpLimit(s);
    q.downLimit = DownLimit(s);
    q.shareholders = static_cast<int32_t>(s.holders.size());
    q.seq = m_liveSeq.load(std::memory_order_relaxed);
    return q;
}

Live::Book Game::BookOf(const StockState& s) const
{
    Live::Book b;
    b.stockId = s.row.id;
    for (const auto& l : s.book.Levels(OrderBook::Side::Buy, BookLevels))
        b.bids.push_back(Live::Level{l.price, l.amount});
    for (const auto& l : s.book.Levels(OrderBook::Side::Sell, BookLevels))
        b.asks.push_back(Live::Level{l.price, l.amount});
    b.trades.assign(s.trades.rbegin(), s.trades.rend());
    b.seq = m_liveSeq.load(std::memory_order_relaxed);
    return b;
}

void Game::PublishLive(const Tx& tx, uint64_t ticket)
{
    if (!m_live.Active())
        return;
    auto change = std::make_shared<Live::Change>();
    std::set<int32_t> books;
    for (int32_t id : tx.StocksWritten())
        change->quotes.push_back(std::make_shared<const Live::Quote>(QuoteOf(m_stocks.at(id))));
    for (const auto& [id, o] : tx.OrdersWritten()) {
        const StockState& s = m_stocks.at(o->stockId);
        books.insert(o->stockId);
        change->orders.push_back(Live::OrderEvent{o->accountId, o->id, o->stockId, s.row.name, o->type, o->price,
                                                  o->amount, o->filled, o->traded, o->status});
    }
    for (int32_t id : books)
        change->books.push_back(std::make_shared<const Live::Book>(BookOf(m_stocks.at(id))));
    for (int64_t id : tx.ClaimsWritten()) {
        const Model::Claim& c = m_claims.at(id);
        change->claims.push_back(Live::ClaimEvent{c.accountId, c.id, c.stockId, m_stocks.at(c.stockId).row.name,
                                                  c.price, c.amount, c.state});
    }
    change->accounts.assign(tx.AccountsWritten().begin(), tx.AccountsWritten().end());
    change->messaged.assign(tx.MessagedAccounts().begin(), tx.MessagedAccounts().end());
    if (change->Empty())
        return;
    // Registered under the write lock, so changes reach the hub in the order of their commits; a
    // value a client sees is one a crash cannot take back.
    if (m_bulk)
        m_live.Publish(std::move(*change));
    else
        m_committer->WhenCommitted(ticket, [this, change] { m_live.Publish(std::move(*change)); });
}

std::vector<Live::Quote> Game::LiveQuotes(const std::vector<int32_t>& words) const
{
    std::shared_lock lock(m_mutex);
    std::vector<Live::Quote> out;
    out.reserve(words.size());
    for (int32_t id : words)
        if (auto it = m_stocks.find(id); it != m_stocks.end())
            out.push_back(QuoteOf(it->second));
    return out;
}

std::optional<Live::Book> Game::LiveBook(int32_t word) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_stocks.find(word);
    if (it == m_stocks.end())
        return std::nullopt;
    return BookOf(it->second);
}

Game::LiveSelf Game::ReadLiveSelf(int32_t me, int32_t word, int64_t readMessageId) const
{
    std::shared_lock lock(m_mutex);
    LiveSelf out;
    auto it = m_accounts.find(me);
    if (it == m_accounts.end())
        return out;
    const AccountState& a = it->second;
    out.assets = AssetsOf(a);
    out.balance = a.row.balance;
    out.pending = a.lockedOrders + a.lockedClaims;
    for (const auto& [stockId, h] : a.holdings)
        if (h.free + h.locked > 0)
            out.held.push_back(stockId);
    out.position.stockId = word;
    if (auto s = m_stocks.find(word); s != m_stocks.end()) {
        out.position.name = s->second.row.name;
        out.position.price = s->second.row.price;
        if (auto h = a.holdings.find(word); h != a.holdings.end()) {
            out.position.amount = h->second.free + h->second.locked;
            out.position.cost = h->second.cost;
            out.position.free = h->second.free;
        }
    }
    // Messages are kept in the order of their ids.
    const auto& messages = a.Extra().messages;
    auto after = std::upper_bound(messages.begin(), messages.end(), readMessageId,
                                  [](int64_t id, const Model::Message& m) { return id < m.id; });
    out.unread = static_cast<int32_t>(std::min<size_t>(messages.end() - after, INT32_MAX));
    if (!messages.empty()) {
        out.newestMessageId = messages.back().id;
        out.newestMessage = messages.back().content;
    }
    return out;
}
