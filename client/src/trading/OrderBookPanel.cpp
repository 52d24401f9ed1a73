#include "trading/OrderBookPanel.h"

#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "trading/StockFigures.h"
#include "ui/Loc.h"

#include <algorithm>

void OrderBookPanel::Clear()
{
    txtSpread.SetText(QString());
    bookRow.Clear(sellPrices);
    bookRow.Clear(buyPrices);
}

void OrderBookPanel::Show(const StockDetail& detail)
{
    const auto& info = detail.stock();
    ShowLevels(detail.pendingselling(), detail.pendingbuying(),
               StockFigures::IsTradable(info.status()) ? std::optional(StockFigures::PreviousClose(info))
                                                       : std::nullopt);
}

void OrderBookPanel::ShowLevels(const Levels& asks, const Levels& bids, std::optional<int64_t> previousClose)
{
    FillSide(sellPrices, asks, false, previousClose);
    FillSide(buyPrices, bids, true, previousClose);
    if (!asks.empty() && !bids.empty())
        txtSpread.SetText(Loc::Translate(QStringLiteral("Form.StockDetail.Spread"),
                                         {MoneyUtility::GetString(asks[0].price() - bids[0].price())}));
    else
        txtSpread.SetText(Loc::Translate(QStringLiteral("Form.StockDetail.NoSpread")));
}

void OrderBookPanel::FillSide(const ui::Node& side, const Levels& levels, bool buySide,
                              std::optional<int64_t> previousClose)
{
    QList<QVariantMap> rows;
    if (levels.empty()) {
        rows.append({{QStringLiteral("level"), QString()},
                     {QStringLiteral("price"), Loc::Translate(QStringLiteral("Common.NoItem"))},
                     {QStringLiteral("volume"), QString()},
                     {QStringLiteral("trend"), 0},
                     {QStringLiteral("depth"), 0.0},
                     {QStringLiteral("empty"), true},
                     {QStringLiteral("buySide"), buySide}});
    } else {
        int64_t deepest = 1;
        for (const auto& level : levels)
            deepest = std::max(deepest, level.amount());
        const QString levelKey =
            buySide ? QStringLiteral("Form.StockDetail.BuyLevel") : QStringLiteral("Form.StockDetail.SellLevel");
        int index = 0;
        for (const auto& level : levels)
            rows.append(
                {{QStringLiteral("level"), Loc::Translate(levelKey, {++index})},
                 {QStringLiteral("price"), MoneyUtility::GetString(level.price())},
                 {QStringLiteral("volume"), NumberUtility::GetString(level.amount())},
                 {QStringLiteral("trend"), previousClose ? StockFigures::Trend(level.price() - *previousClose) : 0},
                 {QStringLiteral("depth"), double(level.amount()) / double(deepest)},
                 {QStringLiteral("empty"), false},
                 {QStringLiteral("buySide"), buySide}});
    }
    // Asks stack upwards from the spread, so the best one sits next to it.
    PlainRow::Fill(bookRow, side.Item(), rows, !buySide);
}
