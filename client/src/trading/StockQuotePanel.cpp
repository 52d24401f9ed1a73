#include "trading/StockQuotePanel.h"

#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "trading/StockFigures.h"
#include "ui/Loc.h"

void StockQuotePanel::Clear()
{
    txtPrice.SetText(QString());
    txtChange.SetText(QString());
    progress.SetVisible(false);
    trend.Set(0);
    attributeRow.Clear(attributes);
}

void StockQuotePanel::Show(const StockDetail& detail)
{
    const auto& info = detail.stock();
    txtPrice.SetText(
        Loc::Translate(QStringLiteral("Form.StockDetail.StagePrice"), {MoneyUtility::GetString(info.price())}));
    trend.Set(StockFigures::IsTradable(info.status()) ? StockFigures::Trend(info.change()) : 0);
    txtChange.SetText(StockFigures::ChangeText(info));

    // Subscribed so far against what the issue offers in all.
    const bool issuing = StockFigures::IsIssuing(info.status());
    progress.SetVisible(issuing);
    if (issuing) {
        const int64_t offered = info.amount() + detail.restclaim();
        txtProgress.SetText(
            Loc::Translate(QStringLiteral("Form.StockDetail.Progress"),
                           {NumberUtility::GetString(info.amount()), NumberUtility::GetString(offered)}));
        progressFraction.Set(offered > 0 ? double(info.amount()) / double(offered) : 0.0);
    }

    QList<QVariantMap> rows;
    for (const QString& line : StockFigures::Attributes(detail))
        rows.append({{QStringLiteral("text"), line}});
    PlainRow::Fill(attributeRow, attributes.Item(), rows);
}

void StockQuotePanel::Flash(int direction)
{
    if (direction == 0)
        return;
    flashDirection.Set(direction);
    flashSerial.Set(++m_Flashes);
}
