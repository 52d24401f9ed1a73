#include "game/GameDetail.h"

// What keeps money and shares exact: the totals and the audit of every invariant.

using namespace GameDetail;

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
    std::map<int32_t, std::vector<int32_t>> holdersByStock; // ascending, as the accounts are walked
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
            if (h.free + h.locked > 0)
                holdersByStock[sid].push_back(id);
        }
    }
    size_t bookOrders = 0;
    for (auto& [id, s] : m_stocks) {
        if (sharesByStock[id] != s.row.issued)
            return "word " + std::to_string(id) + ": holdings " + std::to_string(sharesByStock[id]) + " != issued " +
                   std::to_string(s.row.issued);
        if (s.holders != holdersByStock[id])
            return "word " + std::to_string(id) + ": its holders are not the accounts that hold it";
        bookOrders += s.book.OrderCount();
    }
    if (bookOrders != m_openOrders.size())
        return "order books and open orders disagree";
    return {};
}
