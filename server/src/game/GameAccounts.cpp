#include "game/GameDetail.h"
#include "game/SideBySide.h"

// Accounts: sign-in, rewards, watching, following, gifts, assets and the kept ranking.

using namespace GameDetail;

// Money locked in orders and claims still counts as the player's, and so do locked shares, so
// placing an order does not change a player's assets. It takes no lock itself, so the caller must
// hold the game's. The sum is kept in 128 bits because shares times price can exceed 64.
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

void Game::RefreshRanking()
{
    std::lock_guard refresh(m_refreshMutex);
    std::vector<int32_t> ids;
    int64_t day = 0;
    {
        std::shared_lock lock(m_mutex);
        day = m_day;
        ids = m_rankAccounts.Take();
        // A price move changes the assets of the word's holders and no one else's.
        for (int32_t id : m_rankWords.Take()) {
            auto it = m_stocks.find(id);
            if (it == m_stocks.end() || it->second.row.price == it->second.rankedPrice)
                continue;
            StockState& s = it->second;
            s.rankedPrice = s.row.price;
            ids.insert(ids.end(), s.holders.begin(), s.holders.end());
        }
    }
    const bool first = m_rankedDay == NotDue;
    const bool newDay = !first && day != m_rankedDay;
    if (ids.empty() && !newDay) {
        m_rankedDay = day;
        return;
    }
    if (!std::is_sorted(ids.begin(), ids.end())) // everybody at a start comes in order
        std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // A piece at a time under its own hold of the lock, so a command waits a fraction of a
    // millisecond behind one instead of behind a million accounts at start. An account that changes
    // after its piece is marked again and moves at the next refresh.
    constexpr size_t Piece = 4096;
    auto assets = [&](size_t from, size_t to) {
        std::vector<Ranking::Assets> out;
        for (; from < to; from += Piece) {
            std::shared_lock lock(m_mutex);
            for (size_t i = from; i < std::min(to, from + Piece); ++i)
                if (auto a = m_accounts.find(ids[i]); a != m_accounts.end()) {
                    const AccountState& acc = a->second;
                    Ranking::Assets r{ids[i], AssetsOf(acc)};
                    // Where the account stood when each period began (used when it joins the
                    // ranking): an account made since began it with the starting balance; after a
                    // restart an older one with what the day-end snapshot before it kept.
                    const int64_t starts[Ranking::Periods] = {m_day, WeekStart(m_day)};
                    for (int p = 0; p < Ranking::Periods; ++p)
                        if (acc.row.createdMs >= m_clock.DayStart(starts[p]))
                            r.base[p] = m_config.startingBalance;
                    if (first)
                        for (auto d = acc.Extra().assetDays.rbegin();
                             d != acc.Extra().assetDays.rend() && d->day >= starts[1] - 1; ++d)
                            for (int p = 0; p < Ranking::Periods; ++p)
                                if (d->day == starts[p] - 1 && r.base[p] == Ranking::NoBase)
                                    r.base[p] = d->assets;
                    out.push_back(r);
                }
        }
        return out;
    };
    const size_t parts = SideBySide::Pieces(ids.size());
    if (parts == 1) {
        for (size_t from = 0; from < ids.size(); from += Piece)
            m_ranking.Update(assets(from, std::min(ids.size(), from + Piece)));
    } else {
        // Everybody at a start, or the holders of a word half the players hold: the pieces are
        // counted side by side, each under its own shared hold.
        std::vector<std::vector<Ranking::Assets>> counted(parts);
        SideBySide::Run(parts,
                        [&](size_t p) { counted[p] = assets(ids.size() * p / parts, ids.size() * (p + 1) / parts); });
        std::vector<Ranking::Assets> all;
        all.reserve(ids.size());
        for (const auto& part : counted)
            all.insert(all.end(), part.begin(), part.end());
        m_ranking.Update(all);
    }
    // Moved to today's assets first, then counted from them.
    if (newDay)
        m_ranking.StartPeriod(Ranking::Day);
    if (newDay && WeekStart(day) != WeekStart(m_rankedDay))
        m_ranking.StartPeriod(Ranking::Week);
    m_rankedDay = day;
    PublishTop();
}

void Game::PublishTop()
{
    auto [first, total] = m_ranking.Page(0, Ranking::TopSize);
    Ranking::Top top;
    top.total = total;
    top.entries.reserve(first.size());
    std::shared_lock lock(m_mutex);
    for (const Ranking::Assets& r : first) {
        const AccountState& a = m_accounts.at(r.id);
        top.entries.push_back(Ranking::Entry{r.id, r.assets, a.followers, a.row.name});
    }
    lock.unlock();
    m_ranking.Publish(std::move(top));
}

int32_t Game::RankOf(int32_t accountId) const
{
    return m_ranking.PlaceOf(accountId);
}

int32_t Game::SignIn(const std::string& phone)
{
    return Await([&](Done done) { SignIn(phone, std::move(done)); });
}

void Game::SignIn(const std::string& phone, Done done)
{
    if (phone.empty())
        return done(0);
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
            m_committer->WhenCommitted(ticket, [done = std::move(done), id] { done(id); });
            return;
        }
    }
    CommandThen(
        [&](Tx& tx) -> int32_t {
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
        },
        std::move(done));
}

bool Game::AccountExists(int32_t accountId) const
{
    std::shared_lock lock(m_mutex);
    return m_accounts.count(accountId) > 0;
}

int32_t Game::VerifyReward(int32_t me)
{
    return Await([&](Done done) { VerifyReward(me, std::move(done)); });
}

void Game::VerifyReward(int32_t me, Done done)
{
    CommandThen(
        [&](Tx& tx) -> int32_t {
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
        },
        std::move(done));
}

int32_t Game::DoWatch(int32_t me, int32_t stockId)
{
    return SetWatch(me, stockId, true);
}

void Game::DoWatch(int32_t me, int32_t stockId, Done done)
{
    SetWatch(me, stockId, true, std::move(done));
}

int32_t Game::UnWatch(int32_t me, int32_t stockId)
{
    return SetWatch(me, stockId, false);
}

void Game::UnWatch(int32_t me, int32_t stockId, Done done)
{
    SetWatch(me, stockId, false, std::move(done));
}

int32_t Game::SetWatch(int32_t me, int32_t stockId, bool on)
{
    return Await([&](Done done) { SetWatch(me, stockId, on, std::move(done)); });
}

void Game::SetWatch(int32_t me, int32_t stockId, bool on, Done done)
{
    CommandThen(
        [&](Tx& tx) -> int32_t {
            auto s = m_stocks.find(stockId);
            auto a = m_accounts.find(me);
            if (s == m_stocks.end() || a == m_accounts.end())
                return ResultCode::TargetNotFound;
            bool changed = on ? a->second.EnsureExtra().watches.insert(stockId).second
                              : a->second.EnsureExtra().watches.erase(stockId) > 0;
            if (changed) {
                s->second.watchers += on ? 1 : -1;
                tx.Op([me, stockId, on](Store& st) { st.SetWatch(me, stockId, on); });
            }
            return ResultCode::Success;
        },
        std::move(done));
}

int32_t Game::Follow(int32_t me, int32_t target)
{
    return SetFollow(me, target, true);
}

void Game::Follow(int32_t me, int32_t target, Done done)
{
    SetFollow(me, target, true, std::move(done));
}

int32_t Game::UnFollow(int32_t me, int32_t target)
{
    return SetFollow(me, target, false);
}

void Game::UnFollow(int32_t me, int32_t target, Done done)
{
    SetFollow(me, target, false, std::move(done));
}

int32_t Game::SetFollow(int32_t me, int32_t target, bool on)
{
    return Await([&](Done done) { SetFollow(me, target, on, std::move(done)); });
}

void Game::SetFollow(int32_t me, int32_t target, bool on, Done done)
{
    CommandThen(
        [&](Tx& tx) -> int32_t {
            if (target == me)
                return ResultCode::Param;
            auto a = m_accounts.find(me);
            auto b = m_accounts.find(target);
            if (a == m_accounts.end() || b == m_accounts.end())
                return ResultCode::TargetNotFound;
            bool changed = on ? a->second.EnsureExtra().followees.insert(target).second
                              : a->second.EnsureExtra().followees.erase(target) > 0;
            if (changed) {
                b->second.followers += on ? 1 : -1;
                m_rankAccounts.Mark(target); // the ranking shows followers too
                tx.Op([me, target, on](Store& s) { s.SetFollow(me, target, on); });
            }
            return ResultCode::Success;
        },
        std::move(done));
}

int32_t Game::GiveMoney(int32_t me, int32_t target, int64_t amount)
{
    return Command([&](Tx& tx) { return Gift(tx, me, target, amount); });
}

void Game::GiveMoney(int32_t me, int32_t target, int64_t amount, Done done)
{
    CommandThen([&](Tx& tx) { return Gift(tx, me, target, amount); }, std::move(done));
}

// Shared by both GiveMoney forms and run inside their command, under the write lock. Every check
// comes before the first change, so a refused gift leaves both accounts as they were.
int32_t Game::Gift(Tx& tx, int32_t me, int32_t target, int64_t amount)
{
    if (amount < m_config.giftMin || amount > m_config.giftMax || target == me)
        return ResultCode::Param;
    auto a = m_accounts.find(me);
    auto b = m_accounts.find(target);
    if (a == m_accounts.end() || b == m_accounts.end())
        return ResultCode::TargetNotFound;
    if (a->second.row.balance < amount)
        return ResultCode::MoneyNotEnough;
    // Division rounds down and the rest counts as removed, so no unit is lost. If
    // giftReceivePercent were 90, a gift of 105 would deliver 105 * 90 / 100 = 94 and add 11 to
    // m_removed.
    int64_t received = amount * m_config.giftReceivePercent / 100;
    a->second.row.balance -= amount;
    b->second.row.balance += received;
    m_removed += amount - received;
    tx.Account(me);
    tx.Account(target);
    tx.Meta();
    Notify(tx, target, a->second.row.name + "（" + SixDigits(me) + "）赠送给你" + FormatMoney(received) + "文气");
    return ResultCode::Success;
}
