#include "market/MyStockListItem.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/LocalizationUtil.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "ui/Loc.h"
#include "ui/UIExtension.h"
#include "ui/UIFormId.h"

namespace {

// Before the account is known nobody owns anything: an absent account must not match owner 0.
bool OwnedByPlayer(const MyStockListItem::StockBrief& data)
{
    const GameDataComponent* store = GameEntry::GameData;
    return store && store->accountInfo && store->accountInfo->id() == data.owner();
}

} // namespace

QVariantMap MyStockListItem::InitialProperties(const StockBrief& data, const Position* position)
{
    const int change = data.changepercentage();
    QVariantMap properties{
        {QStringLiteral("nameText"), QString::fromStdString(data.name())},
        {QStringLiteral("statusText"), LocalizationUtil::GetStockStatus(data.status())},
        {QStringLiteral("priceText"), MoneyUtility::GetString(data.price())},
        {QStringLiteral("changeText"), NumberUtility::GetSignedPercentage(change)},
        {QStringLiteral("valueText"), MoneyUtility::GetString(data.marketvalue())},
        {QStringLiteral("trend"), change > 0   ? 1
                                  : change < 0 ? -1
                                               : 0},
        {QStringLiteral("owned"), OwnedByPlayer(data)},
    };
    if (position) {
        const int64_t profit = position->profit();
        properties.insert(QStringLiteral("showCost"), true);
        // The player's own shares and what they are worth, not the whole word's.
        properties.insert(QStringLiteral("amountText"), Loc::Translate(QStringLiteral("Main.Stock.Shares"),
                                                                       {NumberUtility::GetString(position->amount())}));
        properties.insert(QStringLiteral("valueText"), MoneyUtility::GetString(position->market_value()));
        properties.insert(QStringLiteral("costText"), MoneyUtility::GetString(position->average_cost()));
        properties.insert(QStringLiteral("profitText"), MoneyUtility::GetSignedString(profit));
        properties.insert(QStringLiteral("profitPercentText"),
                          NumberUtility::GetSignedPercentage(NumberUtility::Hundredths(position->profit_percent())));
        properties.insert(QStringLiteral("profitTrend"), profit > 0 ? 1 : profit < 0 ? -1 : 0);
    }
    return properties;
}

void MyStockListItem::Init(const StockBrief& data)
{
    m_StockId = data.id();
    m_Owned = OwnedByPlayer(data);
    const QString name = QString::fromStdString(data.name());
    // Most names fit; measuring is cheap, setting the text again is not.
    if (UIExtension::VisibleCharacterCount(textName.Item(), name) < name.size())
        textName.SetTextWithEllipsis(name);
}

void MyStockListItem::OnClick()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::StockDetailForm, m_StockId);
}
