#include "trading/StockFigures.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/LocalizationUtil.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "ui/Loc.h"

bool StockFigures::IsTradable(int status)
{
    return status == 4 || status == 5;
}

bool StockFigures::IsClaimable(int status)
{
    return status == 1 || status == 3 || status == 5;
}

QString StockFigures::CodeLine(int id)
{
    return QStringLiteral("代码：") + NumberUtility::SixDigits(id);
}

QString StockFigures::StatusLine(const StockDetail& detail)
{
    const StockInfo& info = detail.stock();
    const QString status = LocalizationUtil::GetStockStatus(info.status());
    if (IsTradable(info.status()))
        return Loc::Translate(
            QStringLiteral("Form.StockDetail.TradeLine"),
            {status, MoneyUtility::GetString(detail.uplimit()), MoneyUtility::GetString(detail.downlimit())});
    if (IsClaimable(info.status()))
        return Loc::Translate(
            QStringLiteral("Form.StockDetail.ClaimLine"),
            {status, NumberUtility::GetString(detail.restclaim()), NumberUtility::GetString(detail.canclaim())});
    return status;
}

QString StockFigures::ChangeText(const StockInfo& info)
{
    if (!IsTradable(info.status()))
        return {};
    return MoneyUtility::GetSignedString(info.change()) + QStringLiteral("  ") +
           NumberUtility::GetSignedPercentage(info.changepercentage());
}

QStringList StockFigures::Attributes(const StockDetail& detail)
{
    const StockInfo& info = detail.stock();
    const std::pair<const char*, QString> figures[] = {
        {"State", LocalizationUtil::GetStockStatus(info.status())},
        {"Holding", NumberUtility::GetString(detail.myamount())},
        {"Amount", NumberUtility::GetString(info.amount())},
        {"MarketValue", MoneyUtility::GetString(info.marketvalue())},
        {"Follower", NumberUtility::GetString(info.followers())},
        {"Shareholder", NumberUtility::GetString(info.shareholders())},
        {"Owner", QString::fromStdString(info.ownername())},
    };
    QStringList lines;
    for (const auto& [key, value] : figures)
        lines << Loc::Translate(QStringLiteral("Form.StockDetail.Attributes.") + QLatin1String(key)) +
                     QStringLiteral(": ") + value;
    return lines;
}

bool StockFigures::MarketExtension()
{
    const GameDataComponent* data = GameEntry::GameData;
    return data && data->marketExtension && GameEntry::RpcComponent;
}

zishi::ext::v1::Position StockFigures::Revalued(zishi::ext::v1::Position position, int64_t price)
{
    const double value = double(position.amount()) * double(price);
    const double profit = value - double(position.cost());
    position.set_price(price);
    position.set_market_value(int64_t(value));
    position.set_profit(int64_t(profit));
    position.set_profit_percent(position.cost() > 0 ? profit * 100.0 / double(position.cost()) : 0.0);
    return position;
}
