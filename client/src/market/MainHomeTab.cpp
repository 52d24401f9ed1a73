#include "market/MainHomeTab.h"

#include "ads/AdHelper.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "lists/ListProviders.h"
#include "net/RpcComponent.h"
#include "ui/Loc.h"
#include "ui/UIExtension.h"

#include <QQuickItem>
#include <QVariantList>

#include <cmath>
#include <stdexcept>

QString MainHomeTab::HoldingsText(const AccountInfo& account)
{
    if (account.highestholding().empty())
        return Loc::Translate(QStringLiteral("Common.Unknown"));
    QString text;
    int position = 0;
    for (const auto& holding : account.highestholding())
        text += QStringLiteral("%1.%2：%3字 ")
                    .arg(++position)
                    .arg(QString::fromStdString(holding.stockname()), NumberUtility::GetString(holding.amount()));
    return text;
}

QString MainHomeTab::PreferencesText(const AccountInfo& account)
{
    if (account.holdingpreference().empty())
        return Loc::Translate(QStringLiteral("Common.Unknown"));
    const GameDataComponent* data = GameEntry::GameData;
    QString text;
    int position = 0;
    for (const int topicId : account.holdingpreference()) {
        const auto* topic = data ? data->FindTopic(topicId) : nullptr;
        // The catalogue names every topic an account can prefer; a stale one still keeps its line.
        const QString name =
            topic ? QString::fromStdString(topic->name()) : Loc::Translate(QStringLiteral("Common.Unknown"));
        text +=
            QStringLiteral("%1%2.%3").arg(position == 0 ? QString() : QStringLiteral("\n")).arg(position + 1).arg(name);
        ++position;
    }
    return text;
}

void MainHomeTab::OnAttached()
{
    if (QQuickItem* root = Root())
        QObject::connect(root, &QQuickItem::visibleChanged, root, [this, alive = CurrentOpening()] {
            if (alive.IsCurrent())
                TellLive();
        });
}

void MainHomeTab::OnBecameVisible()
{
    // Before the fetch, which may fail.
    TellLive();
    Refresh();
}

void MainHomeTab::TellLive()
{
    if (GameEntry::GameData) {
        QQuickItem* root = Root();
        GameEntry::GameData->live->ShowAssets(this, root && root->isVisible() && IsShown());
    }
}

void MainHomeTab::OnLive(const LiveChangedEventArgs& changed)
{
    const LiveMarket* live = GameEntry::GameData ? GameEntry::GameData->live.get() : nullptr;
    const LiveMarket::Assets* assets = live ? live->CurrentAssets() : nullptr;
    if (!changed.assets || !assets)
        return;
    textAssets.SetText(MoneyUtility::GetString(assets->assets()));
    textBalance.SetText(MoneyUtility::GetString(assets->balance()));
}

void MainHomeTab::Refresh()
{
    GameDataComponent* data = GameEntry::GameData;
    if (!data)
        return;
    if (isFirst) {
        // The game start fetched the account moments ago.
        isFirst = false;
    } else {
        if (!GameEntry::RpcComponent)
            throw std::runtime_error("the RPC component is missing");
        auto reply = GameEntry::RpcComponent->AccountClient().getInfo({});
        data->accountInfo = std::make_shared<AccountInfo>(std::move(reply));
    }
    if (data->accountInfo)
        ShowAccount(*data->accountInfo);
    growth.SetVisible(data->marketExtension);
    if (data->marketExtension)
        ShowGrowth();
}

void MainHomeTab::ShowGrowth()
{
    MarketClient& market = GameEntry::RpcComponent->MarketClient();
    const MarketClient::Positions positions = market.positions({});
    const int64_t profit = positions.total_profit();
    const int trend = profit > 0 ? 1 : profit < 0 ? -1 : 0;
    txtProfit.SetText(MoneyUtility::GetSignedString(profit));
    const int64_t cost = positions.total_cost();
    txtProfitPercent.SetText(
        NumberUtility::GetSignedPercentage(cost > 0 ? int(std::llround(double(profit) * 10000.0 / double(cost))) : 0));
    profitTrend.Set(trend);

    MarketClient::HistoryRequest days;
    days.set_days(30);
    QVariantList points;
    const MarketClient::AssetHistory history = market.assetHistory(days);
    for (const auto& point : history.points())
        points << QVariant::fromValue(double(point.assets()));
    assetPoints.Set(points);
}

void MainHomeTab::ShowAccount(const AccountInfo& account)
{
    textName.SetText(QString::fromStdString(account.name()));
    textId.SetText(NumberUtility::SixDigits(account.id()));
    textTitle.SetText(TitleText);
    textAssets.SetText(MoneyUtility::GetString(account.assets()));
    textBalance.SetText(MoneyUtility::GetString(account.balance()));
    txtHoldings.SetText(HoldingsText(account));
    txtPrefs.SetText(PreferencesText(account));
    ShowAdStatus(account.canwatchad() > 0);
}

void MainHomeTab::ShowAdStatus(bool canWatch)
{
    txtAdStatus.SetText(
        Loc::Translate(canWatch ? QStringLiteral("Main.Home.ShowAdReady") : QStringLiteral("Main.Home.ShowAdLater")));
}

void MainHomeTab::OnShowAd()
{
    // The reward lands seconds later, over the video; by then the tab may be gone with its form.
    AdHelper::OfferRewardAd(
        AdHelper::RefreshAfterReward([this, opening = CurrentOpening()](const QString& assets, const QString& balance) {
            if (!opening.IsCurrent())
                return;
            textAssets.SetText(assets);
            textBalance.SetText(balance);
            ShowAdStatus(false);
        }));
}

void MainHomeTab::OnRanking()
{
    // The periods' rankings are the market extension's; without it, the one list by assets.
    const GameDataComponent* data = GameEntry::GameData;
    if (data && data->marketExtension) {
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::RankingForm);
        return;
    }
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::Ranking());
}
