#include "market/MyStockListItem.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/LocalizationUtil.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "ui/UIExtension.h"
#include "ui/UIFormId.h"

void MyStockListItem::Init(const StockBrief& data)
{
    m_StockId = data.id();
    textName.SetTextWithEllipsis(QString::fromStdString(data.name()));
    textStatus.SetText(LocalizationUtil::GetStockStatus(data.status()));
    textPrice.SetText(MoneyUtility::GetString(data.price()));
    textChange.SetText(NumberUtility::GetSignedPercentage(data.changepercentage()));
    textValue.SetText(MoneyUtility::GetString(data.marketvalue()));
    if (QQuickItem* root = Root())
        root->setProperty("trend", data.changepercentage() > 0 ? 1 : data.changepercentage() < 0 ? -1 : 0);

    const GameDataComponent* store = GameEntry::GameData;
    // Before the account is known nobody owns anything: an absent account must not match owner 0.
    m_Owned = store && store->accountInfo && store->accountInfo->id() == data.owner();
    spriteBgOwner.SetVisible(m_Owned);
    ownerSeal.SetVisible(m_Owned);
}

void MyStockListItem::OnClick()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::StockDetailForm, m_StockId);
}
