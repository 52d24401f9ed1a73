#include "trading/StockPositionPanel.h"

#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "trading/StockFigures.h"

#include <algorithm>

void StockPositionPanel::ShowOf(const Positions& positions, int stockId)
{
    const auto found = std::find_if(positions.positions().begin(), positions.positions().end(),
                                    [stockId](const Position& position) { return position.stock_id() == stockId; });
    if (found == positions.positions().end())
        Hide();
    else
        Show(*found);
}

void StockPositionPanel::Show(const Position& position)
{
    txtAmount.SetText(NumberUtility::GetString(position.amount()));
    txtCost.SetText(MoneyUtility::GetString(position.average_cost()));
    txtProfit.SetText(MoneyUtility::GetSignedString(position.profit()));
    txtPercent.SetText(NumberUtility::GetSignedPercentage(NumberUtility::Hundredths(position.profit_percent())));
    profitTrend.Set(StockFigures::Trend(position.profit()));
    if (QQuickItem* card = Root())
        card->setVisible(true);
}

void StockPositionPanel::Hide()
{
    if (QQuickItem* card = Root())
        card->setVisible(false);
}
