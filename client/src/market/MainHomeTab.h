#pragma once

#include "data/LiveChangedEventArgs.h"
#include "data/GameDataComponent.h"
#include "main.pb.h"
#include "net/MarketClient.h"
#include "ui/Elements.h"
#include "ui/EventListener.h"
#include "ui/Property.h"
#include "ui/TabComponent.h"

#include <QString>

// The overview of the player's account: name, id, assets, holdings, preferences, the ranking and the
// reward video. Each display shows the account afresh: the first after a game start the account (and
// the growth) the start just fetched, every later one a new Account.getInfo, sent together with the
// growth's two calls. While in sight, the assets follow the live market.
class MainHomeTab : public TabComponent
{
  public:
    using AccountInfo = com::brindlecove::grpc::service::AccountInfo;

    // Every player has this title for now.
    static inline const QString TitleText = QStringLiteral("新手");

  protected:
    void OnAttached() override;
    QCoro::Task<> OnBecameVisible() override;

  private:
    // "1.甲：50字 2.乙：7字 ", or the unknown text when nothing is held.
    static QString HoldingsText(const AccountInfo& account);
    // One preferred topic per line, "1.<name>", or the unknown text when there is none.
    static QString PreferencesText(const AccountInfo& account);

    QCoro::Task<> Refresh();
    void ShowAccount(const AccountInfo& account);
    // Whether the account said a video may be watched, on the ad button.
    void ShowAdStatus(bool canWatch);
    void OnShowAd();
    void OnRanking();
    // The unrealised profit and the asset line, on a server with the market extension.
    void ShowProfit(const MarketClient::Positions& positions);
    void ShowAssetLine(const MarketClient::AssetHistory& history);
    void OnLive(const LiveChangedEventArgs& changed);
    // The assets are on screen while the tab is shown and nothing covers the main form.
    void TellLive();

    ui::Label textName{this, "Section1/Name"};
    ui::Label textId{this, "Section1/Id"};
    ui::Label textTitle{this, "Section1/Title/Label"};
    ui::Label textAssets{this, "Section2/Left/Assets/Value"};
    ui::Label textBalance{this, "Section2/Left/Balance/Value"};
    ui::Label txtHoldings{this, "Section4/Holdings"};
    ui::Label txtPrefs{this, "Section5/Prefs"};
    ui::Label txtAdStatus{this, "Section2/ShowAd/Status"};
    ui::Button btnShowAd{this, "Section2/ShowAd", ZISHI_HANDLER(MainHomeTab, OnShowAd)};
    ui::Button btnRanking{this, "Section3/Ranking", ZISHI_HANDLER(MainHomeTab, OnRanking)};
    ui::Node growth{this, "Growth"};
    ui::Property<int> profitTrend{this, "Growth/ProfitRow/Profit", "trend"};
    ui::Label txtProfit{this, "Growth/ProfitRow/Profit/Value"};
    ui::Label txtProfitPercent{this, "Growth/ProfitRow/ProfitPercent/Value"};
    ui::Property<QVariantList> assetPoints{this, "Growth/History", "points"};
    ui::On<LiveChangedEventArgs> liveChanged{this, ZISHI_EVENT(MainHomeTab, OnLive)};
};
