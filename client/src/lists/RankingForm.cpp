#include "lists/RankingForm.h"

#include "core/Constant.h"
#include "core/GameEntry.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "lists/ListRows.h"
#include "net/RpcComponent.h"
#include "ui/Dispatch.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"

#include <QPointer>

RankingForm::RankingForm() : m_Rows(CommonListItem::Roles()) {}

void RankingForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    list.SetModel(&m_Rows);
    list.OnRowMade([this](CommonListItem& row, QQuickItem* item) {
        row.OnTap([this, item = QPointer<QQuickItem>(item)] {
            const ListItemData* data = item ? m_Rows.Row(ui::RecyclingListBase::IndexOf(item)) : nullptr;
            if (data && data->Action)
                data->Action();
        });
    });
}

void RankingForm::OnOpen()
{
    // Each opening starts from the day, the period that moves the most while a player watches.
    m_Period = Day;
    currentPeriod.Set(m_Period);
    m_Rows.Reset();
    noResultHint.SetVisible(true);
    Dispatch::Start("RankingForm.Show", [this] { return Show(Day); });
}

QCoro::Task<> RankingForm::Show(int period)
{
    MarketClient::RankingRequest request;
    request.set_period(period);
    ShowRankings(co_await Scoped(RpcComponent::Current().MarketClient().rankings(request)), period);
}

void RankingForm::ShowRankings(const Rankings& reply, int period)
{
    if (reply.code() != Constant::Success) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowError(reply.code());
        return;
    }
    const bool samePeriod = period == m_Period;
    m_Period = period;
    currentPeriod.Set(period);
    std::vector<ListItemData> rows;
    rows.reserve(size_t(reply.players_size()));
    for (const auto& player : reply.players())
        rows.push_back(ListRows::Ranked(player));
    m_Rows.Update(std::move(rows));
    // A refresh keeps the player's place in the list; another period starts at its top.
    if (!samePeriod)
        scrollY.Set(0);
    noResultHint.SetVisible(reply.players_size() == 0);

    const auto& me = reply.me();
    mePlace.Set(me.place());
    meTrend.Set(me.growth() > 0 ? 1 : me.growth() < 0 ? -1 : 0);
    txtMeName.SetText(QString::fromStdString(me.name()));
    txtMePlace.SetText(
        me.place() > 0 ? Loc::Translate(QStringLiteral("Form.Ranking.MyPlace"),
                                        {NumberUtility::GetString(me.place()), NumberUtility::GetString(reply.total())})
                       : Loc::Translate(QStringLiteral("Form.Ranking.NotRanked")));
    txtMeGrowth.SetText(MoneyUtility::GetSignedString(me.growth()));
}
