#include "trading/StockPositionPanel.h"

#include "core/GameEntry.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "engine/Log.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "trading/StockFigures.h"

#include <algorithm>

void StockPositionPanel::Load(int stockId)
{
    if (!StockFigures::MarketExtension()) {
        Hide();
        return;
    }
    MarketClient::Positions reply;
    try {
        reply = GameEntry::RpcComponent->MarketClient().positions({});
    } catch (const RpcError& error) {
        // The word's own figures are shown already; only the position is missing.
        Log::Warning(
            QStringLiteral("StockDetailForm: the position is not shown: %1").arg(QString::fromUtf8(error.what())));
        Hide();
        return;
    }
    const auto found = std::find_if(reply.positions().begin(), reply.positions().end(),
                                    [stockId](const Position& position) { return position.stock_id() == stockId; });
    if (found == reply.positions().end())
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
