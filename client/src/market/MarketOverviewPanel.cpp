#include "market/MarketOverviewPanel.h"

#include "data/NumberUtility.h"
#include "lists/ListRows.h"
#include "ui/Loc.h"

#include <QPointer>

MarketOverviewPanel::MarketOverviewPanel() : m_Rows(CommonListItem::Roles()) {}

void MarketOverviewPanel::OnAttached()
{
    list.SetModel(&m_Rows);
    list.OnRowMade([this](CommonListItem& row, QQuickItem* item) {
        row.OnTap([this, item = QPointer<QQuickItem>(item)] {
            const ListItemData* data = item ? m_Rows.Row(ui::RecyclingListBase::IndexOf(item)) : nullptr;
            if (data && data->Action)
                data->Action();
        });
    });
}

void MarketOverviewPanel::Show(const Overview& overview)
{
    m_Overview = overview;
    rising.Set(overview.rising());
    flat.Set(overview.flat());
    falling.Set(overview.falling());
    auto count = [](const char* key, int n) {
        return Loc::Translate(QString::fromLatin1(key), {NumberUtility::GetString(n)});
    };
    txtRising.SetText(count("Main.Market.Movers.Rising", overview.rising()));
    txtFlat.SetText(count("Main.Market.Movers.Flat", overview.flat()));
    txtFalling.SetText(count("Main.Market.Movers.Falling", overview.falling()));
    ShowKind(m_Kind);
    if (QQuickItem* card = Root())
        card->setVisible(true);
}

void MarketOverviewPanel::Hide()
{
    if (QQuickItem* card = Root())
        card->setVisible(false);
}

void MarketOverviewPanel::ShowKind(Kind kind)
{
    m_Kind = kind;
    currentKind.Set(kind);
    const auto& movers = kind == Gainers  ? m_Overview.gainers()
                         : kind == Losers ? m_Overview.losers()
                                          : m_Overview.turnover();
    std::vector<ListItemData> rows;
    for (const auto& mover : movers) {
        if (int(rows.size()) == Shown)
            break;
        rows.push_back(ListRows::Mover(mover, kind == Turnover));
    }
    m_Rows.Update(std::move(rows));
}
