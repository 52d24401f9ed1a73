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
#include <optional>
#include <utility>

QString MainHomeTab::HoldingsText(const AccountInfo& account)
{
    if (account.highestholding().empty())
        return Loc::Translate(QStringLiteral("Common.Unknown"));
    QString text;
    int position = 0;
    // Numbers start at 1. The name and the amount go in together in one step, so a name containing
    // "%3" is shown as it is.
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
        // The break goes before each line but the first, which leaves none at the end: topics A
        // and B give "1.A", then "2.B".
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

QCoro::Task<> MainHomeTab::OnBecameVisible()
{
    // Before the fetch, which may fail.
    TellLive();
    return Refresh();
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

QCoro::Task<> MainHomeTab::Refresh()
{
    GameDataComponent* data = GameEntry::GameData;
    if (!data)
        co_return;
    const bool extension = data->marketExtension;
    std::optional<QCoro::Task<AccountInfo>> account;
    std::optional<QCoro::Task<MarketClient::Positions>> positions;
    std::optional<QCoro::Task<MarketClient::AssetHistory>> history;
    std::shared_ptr<const GameDataComponent::Growth> growthData;
    if (std::exchange(data->accountFresh, false)) {
        // The game start fetched the account, and the growth with it, moments ago.
        growthData = std::exchange(data->startGrowth, nullptr);
    } else {
        account = Scoped(RpcComponent::Current().AccountClient().getInfo({}));
    }
    if (extension && !growthData) {
        MarketClient& market = RpcComponent::Current().MarketClient();
        MarketClient::HistoryRequest days;
        days.set_days(GameDataComponent::GrowthDays);
        positions = Scoped(market.positions({}));
        history = Scoped(market.assetHistory(days));
    }
    if (account)
        data->accountInfo = std::make_shared<AccountInfo>(co_await std::move(*account));
    if (data->accountInfo)
        ShowAccount(*data->accountInfo);
    growth.SetVisible(extension);
    if (!extension)
        co_return;
    if (growthData) {
        ShowProfit(growthData->positions);
        ShowAssetLine(growthData->history);
        co_return;
    }
    ShowProfit(co_await std::move(*positions));
    ShowAssetLine(co_await std::move(*history));
}

void MainHomeTab::ShowProfit(const MarketClient::Positions& positions)
{
    const int64_t profit = positions.total_profit();
    const int trend = profit > 0 ? 1 : profit < 0 ? -1 : 0;
    txtProfit.SetText(MoneyUtility::GetSignedString(profit));
    const int64_t cost = positions.total_cost();
    txtProfitPercent.SetText(
        NumberUtility::GetSignedPercentage(cost > 0 ? int(std::llround(double(profit) * 10000.0 / double(cost))) : 0));
    profitTrend.Set(trend);
}

void MainHomeTab::ShowAssetLine(const MarketClient::AssetHistory& history)
{
    QVariantList points;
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
            // Comes before any member is touched, since `this` may no longer exist.
            if (!opening.IsCurrent())
                return;
            textAssets.SetText(assets);
            textBalance.SetText(balance);
            // Set without asking the server; the next refresh shows what the account says.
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
