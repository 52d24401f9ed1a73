#include "market/MarketOverviewPanel.h"

#include "core/GameEntry.h"
#include "data/NumberUtility.h"
#include "lists/ListProviders.h"
#include "ui/Loc.h"
#include "ui/UIExtension.h"

void MarketOverviewPanel::Show(const Overview& overview)
{
    rising.Set(overview.rising());
    flat.Set(overview.flat());
    falling.Set(overview.falling());
    auto count = [](const char* key, int n) {
        return Loc::Translate(QString::fromLatin1(key), {NumberUtility::GetString(n)});
    };
    txtRising.SetText(count("Main.Market.Movers.Rising", overview.rising()));
    txtFlat.SetText(count("Main.Market.Movers.Flat", overview.flat()));
    txtFalling.SetText(count("Main.Market.Movers.Falling", overview.falling()));
    if (QQuickItem* card = Root())
        card->setVisible(true);
}

void MarketOverviewPanel::Hide()
{
    if (QQuickItem* card = Root())
        card->setVisible(false);
}

void MarketOverviewPanel::OnGainers()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::Movers(ListProviders::Gainers));
}

void MarketOverviewPanel::OnLosers()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::Movers(ListProviders::Losers));
}

void MarketOverviewPanel::OnTurnover()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::Movers(ListProviders::Turnover));
}
