#include "game/GameDetail.h"

// The day cycle: the end of a game day, the day-end asset snapshots, and the phase changes that
// fall due.

using namespace GameDetail;

void Game::SnapshotAssets(Tx& tx, int64_t day, int64_t now)
{
    for (int32_t id : m_activeToday) {
        auto it = m_accounts.find(id);
        if (it == m_accounts.end())
            continue;
        AccountState& a = it->second;
        Model::AssetDay d{id, day, AssetsOf(a), now};
        auto& days = a.EnsureExtra().assetDays;
        if (!days.empty() && days.back().day == day)
            days.back() = d;
        else
            days.push_back(d);
        if (days.size() > MaxHistoryDays)
            days.pop_front();
        tx.Op([d](Store& st) { st.SaveAssetDay(d); });
    }
    m_activeToday.clear();
}

void Game::RollDay(Tx& tx, int64_t today)
{
    int64_t now = m_clock.NowMs();
    SnapshotAssets(tx, m_day, now);
    for (auto& [id, s] : m_stocks) {
        ExpireOrders(tx, s);
        s.dayTurnover = 0;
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

// These moments must match the tests in EndPhase, or a word would come due without its phase
// ending. The review counts from creation, the other phases from phaseMs.
int64_t Game::DueOf(const Model::Stock& r) const
{
    switch (r.status) {
    case Model::Reviewing:
        return r.createdMs + m_config.reviewDelay.count();
    case Model::Collecting:
        return r.phaseMs + m_config.collectDays * m_clock.DayLengthMs();
    case Model::Preparing:
        return r.phaseMs + m_config.preparingPeriod.count();
    default:
        return NotDue;
    }
}

// dueMs is the key of the word's entry in m_due, so the two change together; without it the old
// entry could not be found. Call this after a change to the status or the times DueOf reads.
void Game::Schedule(StockState& s)
{
    int64_t due = DueOf(s.row);
    if (due == s.dueMs)
        return;
    if (s.dueMs != NotDue)
        m_due.erase({s.dueMs, s.row.id});
    if (due != NotDue)
        m_due.insert({due, s.row.id});
    s.dueMs = due;
}

void Game::EndPhase(Tx& tx, StockState& s, int64_t now)
{
    Model::Stock& r = s.row;
    if (r.status == Model::Reviewing && now - r.createdMs >= m_config.reviewDelay.count()) {
        bool blocked =
            std::any_of(m_config.blockedNames.begin(), m_config.blockedNames.end(),
                        [&](const std::string& b) { return !b.empty() && r.name.find(b) != std::string::npos; });
        r.status = blocked ? Model::Rejected : Model::Collecting;
        r.phaseMs = now;
        // Search finds a word from the end of its review until it fails, if it does.
        if (blocked)
            NameFreed(r);
        else
            m_stockNames.Add(r.id, r.name);
        tx.Stock(r.id);
        Notify(tx, r.ownerId,
               blocked ? "你创建的文字「" + r.name + "」未通过审核"
                       : "你创建的文字「" + r.name + "」已通过审核，开始众筹");
    } else if (r.status == Model::Collecting && now - r.phaseMs >= m_config.collectDays * m_clock.DayLengthMs()) {
        RefundClaims(tx, s);
        r.status = Model::Failed;
        r.phaseMs = now;
        NameFreed(r);
        m_stockNames.Remove(r.id);
        Notify(tx, r.ownerId, "你的文字「" + r.name + "」众筹未达成，申购款已退回");
    } else if (r.status == Model::Preparing && now - r.phaseMs >= m_config.preparingPeriod.count()) {
        ListWord(tx, s, now);
    }
}

void Game::Tick()
{
    Command([&](Tx& tx) -> int32_t {
        int64_t now = m_clock.NowMs();
        int64_t today = m_clock.Day(now);
        // The day rolls before the phases end, so a word listed in this tick is not put through
        // the roll as well.
        if (today != m_day)
            RollDay(tx, today);
        std::vector<int32_t> due;
        while (!m_due.empty() && m_due.begin()->first <= now) {
            int32_t id = m_due.begin()->second;
            m_due.erase(m_due.begin());
            // The entry is already out of m_due. With the old value left in place, Schedule could
            // take an unchanged moment for one still queued and never queue it again.
            m_stocks.at(id).dueMs = NotDue;
            due.push_back(id);
        }
        // Words that fell due in the same tick end their phases in id order, whatever their
        // moments, so the messages and refunds of a tick come in the order they always have.
        std::sort(due.begin(), due.end());
        for (int32_t id : due) {
            StockState& s = m_stocks.at(id);
            EndPhase(tx, s, now);
            // Its next phase is queued from its new moment, taking effect at the next tick at the
            // earliest, as when every word was looked at once per tick.
            Schedule(s);
        }
        return 0;
    });
    // Called after the command because it takes the game's lock itself.
    RefreshRanking();
    RefreshBoards();
}
