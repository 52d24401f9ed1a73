#include "rpc/LiveStream.h"

#include <algorithm>
#include <utility>

#include "rpc/MarketService.h"

LiveStream* LiveStream::Start(Game& game, int32_t account, std::function<void()> done)
{
    std::shared_ptr<LiveStream> s(new LiveStream(game, std::move(done)));
    s->m_self = s;
    std::weak_ptr<LiveStream> weak = s;
    s->m_sub = game.Live().Subscribe(account, [weak] {
        if (auto stream = weak.lock())
            stream->Wake();
    });
    s->StartRead(&s->m_screen);
    return s.get();
}

Live::Screen LiveStream::ScreenOf(const ext::Screen& s)
{
    Live::Screen out;
    out.openWord = s.open_word();
    out.words.assign(s.words().begin(), s.words().end());
    out.assets = s.assets();
    out.readMessageId = s.read_message_id();
    return out;
}

void LiveStream::OnReadDone(bool ok)
{
    if (ok && m_game.Live().SetScreen(m_sub, ScreenOf(m_screen))) {
        StartRead(&m_screen);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_finishAsked = true;
    if (ok)
        m_status =
            grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                         "a screen lists at most " + std::to_string(m_game.Live().GetLimits().maxWords) + " words");
    FinishIfIdle(lock);
}

void LiveStream::Wake()
{
    std::unique_lock lock(m_mutex);
    if (m_writing || m_finishAsked)
        return;
    Live::Pending p;
    if (!m_sub->Take(p))
        return;
    m_writing = true;
    lock.unlock();
    Send(std::move(p));
}

void LiveStream::Send(Live::Pending p)
{
    for (;;) {
        m_update.Clear();
        if (Fill(m_game, *m_sub, p, &m_update)) {
            StartWrite(&m_update);
            return;
        }
        std::unique_lock lock(m_mutex);
        p = Live::Pending{};
        if (m_finishAsked || !m_sub->Take(p)) {
            m_writing = false;
            FinishIfIdle(lock);
            return;
        }
    }
}

void LiveStream::OnWriteDone(bool ok)
{
    std::unique_lock lock(m_mutex);
    Live::Pending p;
    if (!ok) {
        // The call is over (the peer went or it was cancelled); the read fails too and finishes.
        m_writing = false;
        m_finishAsked = true;
        FinishIfIdle(lock);
        return;
    }
    if (m_finishAsked || !m_sub->Take(p)) {
        m_writing = false;
        FinishIfIdle(lock);
        return;
    }
    lock.unlock();
    Send(std::move(p));
}

void LiveStream::FinishIfIdle(std::unique_lock<std::mutex>& lock)
{
    if (!m_finishAsked || m_writing || m_finished) {
        lock.unlock();
        return;
    }
    m_finished = true;
    grpc::Status status = m_status;
    lock.unlock();
    // The connection may open its next stream as soon as the client hears this one end.
    if (m_done)
        std::exchange(m_done, nullptr)();
    Finish(status);
}

void LiveStream::OnDone()
{
    m_game.Live().Unsubscribe(m_sub);
    m_self.reset(); // may be the last reference
}

bool LiveStream::Fill(Game& game, LiveHub::Subscriber& sub, Live::Pending& p, ext::Update* out)
{
    auto quote = [&](const Live::Quote& q) {
        ext::Quote* o = out->add_quotes();
        o->set_stock_id(q.stockId);
        o->set_name(q.name);
        o->set_status(q.status);
        o->set_price(q.price);
        o->set_prev_close(q.prevClose);
        o->set_change(q.price - q.prevClose);
        o->set_change_percent(q.changePercent);
        o->set_market_value(q.marketValue);
        o->set_volume(q.volume);
        o->set_up_limit(q.upLimit);
        o->set_down_limit(q.downLimit);
        o->set_shareholders(q.shareholders);
        o->set_turnover(q.turnover);
    };
    std::sort(p.freshQuotes.begin(), p.freshQuotes.end());
    for (const auto& q : p.quotes)
        if (!std::binary_search(p.freshQuotes.begin(), p.freshQuotes.end(), q->stockId))
            quote(*q);
    if (!p.freshQuotes.empty())
        for (const Live::Quote& q : game.LiveQuotes(p.freshQuotes)) {
            sub.Read(q.stockId, q.seq);
            quote(q);
        }

    std::optional<Live::Book> fresh;
    if (p.freshBook && p.openWord > 0)
        if ((fresh = game.LiveBook(p.openWord)))
            sub.ReadBook(p.openWord, fresh->seq);
    const Live::Book* book = fresh ? &*fresh : (p.book && p.book->stockId == p.openWord ? p.book.get() : nullptr);
    if (book) {
        ext::Book* b = out->mutable_book();
        b->set_stock_id(book->stockId);
        for (const Live::Level& l : book->bids) {
            ext::BookLevel* o = b->add_bids();
            o->set_price(l.price);
            o->set_amount(l.amount);
        }
        for (const Live::Level& l : book->asks) {
            ext::BookLevel* o = b->add_asks();
            o->set_price(l.price);
            o->set_amount(l.amount);
        }
        for (const Live::Trade& t : book->trades) {
            ext::Trade* o = b->add_trades();
            o->set_price(t.price);
            o->set_amount(t.amount);
            o->set_time_ms(t.timeMs);
            o->set_type(t.type);
        }
    }

    const bool position = p.position && p.openWord > 0;
    const bool assets = p.assets || p.freshAssets;
    if (assets || position || p.inbox || p.holdings) {
        Game::LiveSelf self = game.ReadLiveSelf(sub.Account(), p.openWord, p.readMessageId);
        if (p.holdings)
            game.Live().SetHeld(sub.shared_from_this(), std::move(self.held));
        if (assets) {
            ext::Assets* a = out->mutable_assets();
            a->set_assets(self.assets);
            a->set_balance(self.balance);
            a->set_pending(self.pending);
        }
        if (position)
            MarketService::FillPosition(self.position, out->mutable_position());
        if (p.inbox) {
            ext::InboxCount* i = out->mutable_inbox();
            i->set_unread(self.unread);
            i->set_newest_id(self.newestMessageId);
            i->set_newest(self.newestMessage);
        }
    }

    for (const Live::OrderEvent& e : p.orders) {
        ext::OrderEvent* o = out->add_orders();
        o->set_order_id(e.orderId);
        o->set_stock_id(e.stockId);
        o->set_name(e.name);
        o->set_type(e.type);
        o->set_price(e.price);
        o->set_amount(e.amount);
        o->set_filled(e.filled);
        o->set_traded(e.traded);
        o->set_status(e.status);
    }
    for (const Live::ClaimEvent& e : p.claims) {
        ext::ClaimEvent* o = out->add_claims();
        o->set_claim_id(e.claimId);
        o->set_stock_id(e.stockId);
        o->set_name(e.name);
        o->set_price(e.price);
        o->set_amount(e.amount);
        o->set_state(e.state);
    }
    out->set_lost(p.lost);
    out->set_committed_us(p.committedUs);
    return out->quotes_size() || out->has_book() || out->has_position() || out->orders_size() || out->claims_size() ||
           out->has_assets() || out->has_inbox() || out->lost();
}
