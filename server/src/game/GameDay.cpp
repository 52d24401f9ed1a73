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
        if (!a.assetDays.empty() && a.assetDays.back().day == day)
            a.assetDays.back() = d;
        else
            a.assetDays.push_back(d);
        if (a.assetDays.size() > MaxHistoryDays)
            a.assetDays.pop_front();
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

void Game::Tick()
{
    Command([&](Tx& tx) -> int32_t {
        int64_t now = m_clock.NowMs();
        int64_t today = m_clock.Day(now);
        if (today != m_day)
            RollDay(tx, today);
        for (auto& [id, s] : m_stocks) {
            Model::Stock& r = s.row;
            if (r.status == Model::Reviewing && now - r.createdMs >= m_config.reviewDelay.count()) {
                bool blocked =
                    std::any_of(m_config.blockedNames.begin(), m_config.blockedNames.end(), [&](const std::string& b) {
                        return !b.empty() && r.name.find(b) != std::string::npos;
                    });
                r.status = blocked ? Model::Rejected : Model::Collecting;
                r.phaseMs = now;
                if (blocked)
                    NameFreed(r);
                tx.Stock(id);
                Notify(tx, r.ownerId,
                       blocked ? "你创建的文字「" + r.name + "」未通过审核"
                               : "你创建的文字「" + r.name + "」已通过审核，开始众筹");
            } else if (r.status == Model::Collecting &&
                       now - r.phaseMs >= m_config.collectDays * m_clock.DayLengthMs()) {
                RefundClaims(tx, s);
                r.status = Model::Failed;
                r.phaseMs = now;
                NameFreed(r);
                Notify(tx, r.ownerId, "你的文字「" + r.name + "」众筹未达成，申购款已退回");
            } else if (r.status == Model::Preparing && now - r.phaseMs >= m_config.preparingPeriod.count()) {
                ListWord(tx, s, now);
            }
        }
        return 0;
    });
    RefreshRanking();
    RefreshBoards();
}
