#include "game/LiveHub.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <utility>

bool LiveHub::Subscriber::Urgent() const
{
    const Live::Pending& p = m_pending;
    return !p.freshQuotes.empty() || p.freshBook || p.freshAssets || !p.orders.empty() || !p.claims.empty() ||
           p.position || p.inbox || p.lost ||
           std::any_of(p.quotes.begin(), p.quotes.end(), [&](const auto& q) { return q->stockId == m_openWord; });
}

bool LiveHub::Subscriber::Take(Live::Pending& out, TimePoint now)
{
    std::lock_guard lock(m_mutex);
    // A value read fresh after the change was handed in is newer than it.
    std::erase_if(m_pending.quotes, [&](const auto& q) {
        auto k = m_known.find(q->stockId);
        return k != m_known.end() && k->second >= q->seq;
    });
    if (m_pending.book && m_knownBook >= m_pending.book->seq)
        m_pending.book.reset();
    if (m_pending.Empty())
        return false;
    const bool paced = m_pending.book || m_pending.assets ||
                       std::any_of(m_pending.quotes.begin(), m_pending.quotes.end(),
                                   [&](const auto& q) { return q->stockId != m_openWord; });
    if (!Urgent() && now < m_pacedDue) {
        m_deferred = true;
        m_hub->WakeAt(*this, m_pacedDue);
        return false;
    }
    m_deferred = false;
    if (paced)
        m_pacedDue = now + m_hub->m_limits.paceInterval;
    for (const auto& q : m_pending.quotes)
        m_known[q->stockId] = q->seq;
    if (m_pending.book)
        m_knownBook = m_pending.book->seq;
    out = std::move(m_pending);
    out.openWord = m_openWord;
    out.readMessageId = m_readMessageId;
    out.committedUs = std::exchange(m_committedUs, 0);
    m_pending = Live::Pending{};
    return true;
}

void LiveHub::Subscriber::Read(int32_t word, uint64_t seq)
{
    std::lock_guard lock(m_mutex);
    uint64_t& known = m_known[word];
    known = std::max(known, seq);
}

void LiveHub::Subscriber::ReadBook(int32_t word, uint64_t seq)
{
    std::lock_guard lock(m_mutex);
    if (word == m_openWord)
        m_knownBook = std::max(m_knownBook, seq);
}

bool LiveHub::Subscriber::OfferQuote(const std::shared_ptr<const Live::Quote>& q)
{
    if (auto k = m_known.find(q->stockId); k != m_known.end() && k->second >= q->seq)
        return false;
    auto same = std::find_if(m_pending.quotes.begin(), m_pending.quotes.end(),
                             [&](const auto& p) { return p->stockId == q->stockId; });
    if (same == m_pending.quotes.end())
        m_pending.quotes.push_back(q);
    else if ((*same)->seq < q->seq)
        *same = q;
    else
        return false;
    return true;
}

bool LiveHub::Subscriber::OfferBook(const std::shared_ptr<const Live::Book>& b)
{
    if (m_knownBook >= b->seq || (m_pending.book && m_pending.book->seq >= b->seq))
        return false;
    m_pending.book = b;
    return true;
}

template <typename Event, typename Key>
void LiveHub::Subscriber::OfferEvent(std::vector<Event>& list, const Event& e, Key key, size_t limit)
{
    auto same = std::find_if(list.begin(), list.end(), [&](const Event& x) { return x.*key == e.*key; });
    if (same != list.end()) {
        *same = e;
        return;
    }
    if (list.size() >= limit) {
        // The oldest goes: the client hears it lost some and reloads its lists.
        list.erase(list.begin());
        m_pending.lost = true;
    }
    list.push_back(e);
}

LiveHub::LiveHub() : LiveHub(Limits{}) {}

LiveHub::LiveHub(Limits limits) : m_limits(limits)
{
    m_thread = std::thread([this] { Run(); });
}

LiveHub::~LiveHub()
{
    {
        std::lock_guard lock(m_inboxMutex);
        m_stop = true;
    }
    m_inboxChanged.notify_all();
    m_drained.notify_all();
    m_thread.join();
}

void LiveHub::Add(Index& index, int32_t key, Subscriber* s)
{
    index[key].push_back(s);
}

void LiveHub::Remove(Index& index, int32_t key, Subscriber* s)
{
    auto it = index.find(key);
    if (it == index.end())
        return;
    auto& list = it->second;
    if (auto at = std::find(list.begin(), list.end(), s); at != list.end()) {
        *at = list.back();
        list.pop_back();
    }
    if (list.empty())
        index.erase(it);
}

void LiveHub::Enlist(Subscriber& s)
{
    for (int32_t w : s.m_rows)
        Add(m_quoteWatchers, w, &s);
    if (s.m_screen.openWord > 0) {
        Add(m_quoteWatchers, s.m_screen.openWord, &s);
        Add(m_bookWatchers, s.m_screen.openWord, &s);
    }
    if (s.m_screen.assets)
        for (int32_t w : s.m_held)
            Add(m_holders, w, &s);
}

void LiveHub::Delist(Subscriber& s)
{
    for (int32_t w : s.m_rows)
        Remove(m_quoteWatchers, w, &s);
    if (s.m_screen.openWord > 0) {
        Remove(m_quoteWatchers, s.m_screen.openWord, &s);
        Remove(m_bookWatchers, s.m_screen.openWord, &s);
    }
    if (s.m_screen.assets)
        for (int32_t w : s.m_held)
            Remove(m_holders, w, &s);
}

std::shared_ptr<LiveHub::Subscriber> LiveHub::Subscribe(int32_t account, std::function<void()> wake)
{
    auto s = std::make_shared<Subscriber>(account, std::move(wake));
    s->m_hub = this;
    std::lock_guard lock(m_mutex);
    Add(m_accounts, account, s.get());
    ++m_subscribers;
    return s;
}

void LiveHub::Unsubscribe(const std::shared_ptr<Subscriber>& s)
{
    std::lock_guard lock(m_mutex);
    if (!s->m_active)
        return;
    s->m_active = false;
    Delist(*s);
    Remove(m_accounts, s->m_account, s.get());
    --m_subscribers;
}

bool LiveHub::SetScreen(const std::shared_ptr<Subscriber>& s, Live::Screen screen)
{
    if (screen.words.size() > m_limits.maxWords)
        return false;
    std::vector<int32_t> rows;
    rows.reserve(screen.words.size());
    for (int32_t w : screen.words)
        if (w > 0 && w != screen.openWord)
            rows.push_back(w);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (screen.openWord < 0)
        screen.openWord = 0;

    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!s->m_active)
            return true;
        const Live::Screen before = s->m_screen;
        const std::vector<int32_t> rowsBefore = s->m_rows;
        const bool first = !std::exchange(s->m_screened, true);
        Delist(*s);
        if (!screen.assets)
            s->m_held.clear();
        s->m_rows = rows;
        s->m_screen = std::move(screen);
        Enlist(*s);

        std::lock_guard sub(s->m_mutex);
        const Live::Screen& now = s->m_screen;
        s->m_openWord = now.openWord;
        s->m_readMessageId = now.readMessageId;
        wake = s->WasEmpty();
        auto onScreen = [&](int32_t w) {
            return w == now.openWord || std::binary_search(s->m_rows.begin(), s->m_rows.end(), w);
        };
        // What left the screen is forgotten; what came onto it is read fresh.
        std::erase_if(s->m_known, [&](const auto& k) { return !onScreen(k.first); });
        std::erase_if(s->m_pending.quotes, [&](const auto& q) { return !onScreen(q->stockId); });
        std::erase_if(s->m_pending.freshQuotes, [&](int32_t w) { return !onScreen(w); });
        auto wasOnScreen = [&](int32_t w) {
            return w == before.openWord || std::binary_search(rowsBefore.begin(), rowsBefore.end(), w);
        };
        auto fresh = [&](int32_t w) {
            if (w > 0 && !wasOnScreen(w) &&
                std::find(s->m_pending.freshQuotes.begin(), s->m_pending.freshQuotes.end(), w) ==
                    s->m_pending.freshQuotes.end())
                s->m_pending.freshQuotes.push_back(w);
        };
        fresh(now.openWord);
        for (int32_t w : s->m_rows)
            fresh(w);
        if (now.openWord != before.openWord) {
            s->m_pending.book.reset();
            s->m_knownBook = 0;
            s->m_pending.freshBook = now.openWord > 0;
            s->m_pending.position = now.openWord > 0;
        }
        if (now.assets && !before.assets)
            s->m_pending.freshAssets = s->m_pending.holdings = true;
        if (first || now.readMessageId != before.readMessageId)
            s->m_pending.inbox = true;
        wake = wake && !s->WasEmpty();
    }
    if (wake)
        s->m_wake();
    return true;
}

void LiveHub::SetHeld(const std::shared_ptr<Subscriber>& s, std::vector<int32_t> words)
{
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::lock_guard lock(m_mutex);
    if (!s->m_active)
        return;
    if (s->m_screen.assets) {
        for (int32_t w : s->m_held)
            Remove(m_holders, w, s.get());
        for (int32_t w : words)
            Add(m_holders, w, s.get());
    }
    s->m_held = std::move(words);
}

void LiveHub::Publish(Live::Change change)
{
    change.committedUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    bool first = false;
    {
        std::lock_guard lock(m_inboxMutex);
        first = m_inbox.empty();
        m_inbox.push_back(std::move(change));
    }
    // The committer hands in a commit's changes one after another; the hub wakes for the first and
    // takes the rest with it.
    if (first)
        m_inboxChanged.notify_one();
}

void LiveHub::WakeAt(Subscriber& s, TimePoint when)
{
    {
        std::lock_guard lock(m_inboxMutex);
        if (s.m_timer != TimePoint{} && s.m_timer <= when)
            return;
        s.m_timer = when;
        m_timers.emplace(when, s.weak_from_this());
    }
    m_inboxChanged.notify_one();
}

void LiveHub::Drain()
{
    std::unique_lock lock(m_inboxMutex);
    m_drained.wait(lock, [&] { return m_stop || (m_inbox.empty() && !m_sorting); });
}

void LiveHub::Run()
{
    pthread_setname_np(pthread_self(), "zishi-live");
    std::vector<Live::Change> batch;
    std::vector<std::shared_ptr<Subscriber>> wake;
    for (;;) {
        {
            std::unique_lock lock(m_inboxMutex);
            m_sorting = false;
            m_drained.notify_all();
            for (;;) {
                if (m_stop)
                    return;
                const auto now = std::chrono::steady_clock::now();
                while (!m_timers.empty() && m_timers.begin()->first <= now) {
                    auto due = m_timers.begin();
                    if (auto s = due->second.lock(); s && s->m_timer == due->first) {
                        s->m_timer = TimePoint{};
                        wake.push_back(std::move(s));
                    }
                    m_timers.erase(due);
                }
                if (!m_inbox.empty() || !wake.empty())
                    break;
                if (m_timers.empty())
                    m_inboxChanged.wait(lock);
                else
                    m_inboxChanged.wait_until(lock, m_timers.begin()->first);
            }
            batch.swap(m_inbox);
            m_sorting = true;
        }
        {
            std::lock_guard lock(m_mutex);
            for (const Live::Change& c : batch)
                Sort(c, wake);
        }
        batch.clear();
        for (auto& s : wake)
            s->m_wake();
        wake.clear();
    }
}

void LiveHub::Sort(const Live::Change& c, std::vector<std::shared_ptr<Subscriber>>& wake)
{
    auto each = [&](const Index& index, int32_t key, auto offer) {
        auto it = index.find(key);
        if (it == index.end())
            return;
        for (Subscriber* s : it->second) {
            std::lock_guard lock(s->m_mutex);
            const bool empty = s->WasEmpty(), urgent = s->Urgent();
            if (!offer(*s))
                continue;
            s->m_committedUs = std::max(s->m_committedUs, c.committedUs);
            // What is paced and not due waits for its timer; something urgent ends the wait.
            if (empty || (s->m_deferred && !urgent && s->Urgent()))
                wake.push_back(s->shared_from_this());
        }
    };
    for (const auto& q : c.quotes) {
        each(m_quoteWatchers, q->stockId, [&](Subscriber& s) { return s.OfferQuote(q); });
        each(m_holders, q->stockId, [&](Subscriber& s) { return s.m_pending.assets = true; });
    }
    for (const auto& b : c.books)
        each(m_bookWatchers, b->stockId, [&](Subscriber& s) { return s.OfferBook(b); });
    // Own events reach the player wherever it is; what they move on its screen is read again.
    auto own = [&](Subscriber& s, int32_t stockId, bool holdings) {
        if (s.m_screen.assets) {
            s.m_pending.assets = true;
            s.m_pending.holdings = s.m_pending.holdings || holdings;
        }
        if (stockId != 0 && stockId == s.m_screen.openWord)
            s.m_pending.position = true;
    };
    for (const Live::OrderEvent& o : c.orders)
        each(m_accounts, o.accountId, [&](Subscriber& s) {
            own(s, o.stockId, o.filled > 0);
            s.OfferEvent(s.m_pending.orders, o, &Live::OrderEvent::orderId, m_limits.maxEvents);
            return true;
        });
    for (const Live::ClaimEvent& e : c.claims)
        each(m_accounts, e.accountId, [&](Subscriber& s) {
            own(s, e.stockId, e.state != 0);
            s.OfferEvent(s.m_pending.claims, e, &Live::ClaimEvent::claimId, m_limits.maxEvents);
            return true;
        });
    for (int32_t a : c.accounts)
        each(m_accounts, a, [&](Subscriber& s) { return s.m_screen.assets && (s.m_pending.assets = true); });
    for (int32_t a : c.messaged)
        each(m_accounts, a, [&](Subscriber& s) { return s.m_pending.inbox = true; });
}
