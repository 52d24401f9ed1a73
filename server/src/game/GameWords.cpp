#include "game/GameDetail.h"

// Words and claims: creation and the names in use, editing, subscription, delivery and refund.

using namespace GameDetail;

// A result of 0 means the word is not open for subscription, and both CanClaim and Subscribe test
// for that.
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

// The same subscribed counter is measured against a different ceiling in each phase. It carries
// over from Collecting to Preparing, so with a first issue of 1500 and 1200 subscribed, 300
// remain. The floor of 0 covers a counter at or past its ceiling.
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
    const auto& claimed = a->second.Extra().claimed;
    auto it = claimed.find({s.row.id, s.row.issueRound, s.row.status});
    return it == claimed.end() ? 0 : it->second;
}

// The smaller of the personal allowance and what is left of the issue. With a limit of 500, 200
// already claimed and 250 remaining, the answer is 250. The player's balance is not considered
// here.
int64_t Game::CanClaim(int32_t accountId, const StockState& s) const
{
    if (ClaimPrice(s) <= 0)
        return 0;
    return std::max<int64_t>(0, std::min(m_config.claimLimitPerPlayer - Claimed(accountId, s), RestClaim(s)));
}

// Before listing no shares are issued, so the value rests on subscribed shares at the claim price.
// Afterwards it is issued shares at the market price, and pending subscriptions of an additional
// issue do not count.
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

bool Game::Visible(const StockState& s) const
{
    int32_t st = s.row.status;
    return st == Model::Collecting || st == Model::Preparing || st == Model::Listed || st == Model::Issuing;
}

// Locks for itself, unlike the helpers above, which depend on the caller's lock. Code that already
// holds m_mutex should look in m_stocks directly.
bool Game::StockExists(int32_t stockId) const
{
    std::shared_lock lock(m_mutex);
    return m_stocks.count(stockId) > 0;
}

std::optional<int32_t> Game::OwnerOf(int32_t stockId) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_stocks.find(stockId);
    if (it == m_stocks.end())
        return std::nullopt;
    return it->second.row.ownerId;
}

int32_t Game::CreateStock(int32_t me, const Forms::Word& form)
{
    return Await([&](Done done) { CreateStock(me, form, std::move(done)); });
}

void Game::CreateStock(int32_t me, const Forms::Word& form, Done done)
{
    CommandThen(
        [&](Tx& tx) -> int32_t {
            auto a = m_accounts.find(me);
            if (a == m_accounts.end())
                return ResultCode::TargetNotFound;
            int64_t today = m_clock.Today();
            if (a->second.row.lastCreateDay == today)
                return ResultCode::NoTimes;
            auto n = Text::CodePoints(form.name);
            if (!n)
                return ResultCode::CharacterNotAllow;
            if (*n < 1 || *n > MaxNameCodePoints)
                return ResultCode::Param;
            if (Text::HasSpaceOrControl(form.name))
                return ResultCode::CharacterNotAllow;
            auto t = m_topics.find(form.topicId);
            if (t == m_topics.end() || t->second.parentId < 1)
                return ResultCode::Param;
            if (int32_t c = CheckFreeText(form.title, MaxTitleCodePoints))
                return c;
            if (int32_t c = CheckFreeText(form.description, MaxDescriptionCodePoints))
                return c;
            if (m_takenNames.count(form.name))
                return ResultCode::NameExists;

            int32_t id = m_stocks.empty() ? 1 : m_stocks.rbegin()->first + 1;
            StockState& s = m_stocks[id];
            int64_t now = m_clock.NowMs();
            s.row.id = id;
            s.row.name = form.name;
            s.row.ownerId = me;
            s.row.topicId = form.topicId;
            s.row.title = form.title;
            s.row.description = form.description;
            s.row.status = Model::Reviewing;
            s.row.createdMs = now;
            s.row.phaseMs = now;
            s.row.price = m_config.claimPrice;
            s.row.prevClose = m_config.claimPrice;
            s.row.issueBase = m_config.claimPrice;
            m_takenNames[s.row.name] = id;
            a->second.row.lastCreateDay = today;
            // The creator follows their own word from the start, so it shows in their list at once.
            a->second.EnsureExtra().watches.insert(id);
            s.watchers = 1;
            tx.Stock(id);
            tx.Account(me);
            tx.Op([me, id](Store& st) { st.SetWatch(me, id, true); });
            return ResultCode::Success;
        },
        std::move(done));
}

int32_t Game::EditStock(int32_t me, const Forms::Word& form)
{
    return Await([&](Done done) { EditStock(me, form, std::move(done)); });
}

void Game::EditStock(int32_t me, const Forms::Word& form, Done done)
{
    CommandThen(
        [&](Tx& tx) -> int32_t {
            auto it = m_stocks.find(form.id);
            if (it == m_stocks.end())
                return ResultCode::TargetNotFound;
            Model::Stock& s = it->second.row;
            if (s.ownerId != me)
                return ResultCode::Param;
            auto t = m_topics.find(form.topicId);
            if (t == m_topics.end() || t->second.parentId < 1)
                return ResultCode::Param;
            if (int32_t c = CheckFreeText(form.title, MaxTitleCodePoints))
                return c;
            if (int32_t c = CheckFreeText(form.description, MaxDescriptionCodePoints))
                return c;
            s.topicId = form.topicId;
            s.title = form.title;
            s.description = form.description;
            tx.Stock(s.id);
            return ResultCode::Success;
        },
        std::move(done));
}

int32_t Game::ClaimStock(int32_t me, const Forms::Claim& form)
{
    return Command([&](Tx& tx) { return Subscribe(tx, me, form); });
}

// Applies the same rules as the other overload through Subscribe, and hands over a completion
// callback instead of returning the result.
void Game::ClaimStock(int32_t me, const Forms::Claim& form, Done done)
{
    CommandThen([&](Tx& tx) { return Subscribe(tx, me, form); }, std::move(done));
}

int32_t Game::Subscribe(Tx& tx, int32_t me, const Forms::Claim& form)
{
    int64_t amount = form.amount;
    if (amount < 1 || amount > m_config.maxOrderAmount)
        return ResultCode::Param;
    auto it = m_stocks.find(form.stockId);
    auto a = m_accounts.find(me);
    if (it == m_stocks.end() || a == m_accounts.end())
        return ResultCode::TargetNotFound;
    StockState& s = it->second;
    int64_t price = ClaimPrice(s);
    if (price <= 0)
        return ResultCode::StockNotClaimable;
    // The form's price is the most the player pays: during an additional issue the market
    // price moves between the player's last look and the claim.
    if (form.price < price)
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
    auto& extra = a->second.EnsureExtra();
    extra.claims.push_back(c.id);
    extra.claimed[{c.stockId, c.round, c.phase}] += amount;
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
}

// Settles the claims of one round; those of other rounds stay pending. Each pending id must have
// its claim and account in the maps, as at() throws otherwise.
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
        // The purchase cost is put on the holding here, apart from the share count that AddShares
        // handles.
        HoldingOf(a, s.row.id).cost += cost;
        s.row.issued += c.amount;
        c.state = Model::ClaimDelivered;
        tx.Claim(id);
        tx.Account(c.accountId);
    }
    // Replaced only after the loop, which is still iterating over the old list.
    s.pendingClaims = std::move(keep);
    s.row.subscribed = 0;
    tx.Stock(s.row.id);
    tx.Meta();
}

// Returns the money of all pending claims whatever their round. m_removed stays untouched, since
// this money goes back to players instead of leaving the economy.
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

// Price, previous close and issue base all start at the claim price, so a newly listed word shows
// a change of 0.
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

// Releases the name only if it is still registered to this word, so another word now holding it
// keeps it. The search index is not touched, so lookups must tolerate ids that no longer resolve.
void Game::NameFreed(const Model::Stock& s)
{
    auto it = m_takenNames.find(s.name);
    if (it != m_takenNames.end() && it->second == s.id)
        m_takenNames.erase(it);
}
