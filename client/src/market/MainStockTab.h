#pragma once

#include "main.pb.h"
#include "market/MyStockListItem.h"
#include "ui/Elements.h"
#include "ui/Prefab.h"
#include "ui/TabComponent.h"

#include <QHash>
#include <QList>

// The player's words: watched or held, and their orders, subscriptions and creator's bonuses.
// The list is fetched each time the view comes into sight, also when a form that covered the main
// form closes, so a word just created, watched or sold shows as it now is.
class MainStockTab : public TabComponent
{
  public:
    using StockBrief = com::brindlecove::grpc::service::StockBrief;
    using StockBriefPage = com::brindlecove::grpc::service::StockBriefPage;
    static inline const QString ContentPath = QStringLiteral("Section1/Scroll View/Viewport/Content/");

    // Fetches the list shown and rebuilds it from the reply; a failed fetch leaves the list as it was.
    QCoro::Task<> FetchData();
    bool IsWatch() const { return isWatch; }
    QList<MyStockListItem*> Items() const;

  protected:
    void OnAttached() override;
    QCoro::Task<> OnBecameVisible() override;

  private:
    using Position = MyStockListItem::Position;
    // A word's position by its id.
    using Positions = QHash<int, Position>;

    QCoro::Task<StockBriefPage> Fetch(bool watched) const;
    // The held words' costs, on a server with the market extension; none otherwise, and none when
    // the extension fails: the game's own list is shown either way.
    QCoro::Task<Positions> FetchPositions(bool watched) const;
    void Show(const StockBriefPage& page, const Positions& positions);
    void AddItem(const StockBrief& data, const Position* position);

    QCoro::Task<> OnSwitch();
    void OnCreate();
    void OnOrder();
    void OnClaim();
    void OnBonus();

    ui::Node noStockHint{this, ContentPath + "Stocks/NoStockHint"};
    ui::Label textNoStockHint{this, ContentPath + "Stocks/NoStockHint/Text"};
    ui::Node stockListTransform{this, ContentPath + "Stocks/List"};
    ui::Prefab<MyStockListItem> stockItemPrefab{this, QStringLiteral("MyStockListItem")};
    ui::Button buttonSwitch{this, ContentPath + "1", ZISHI_HANDLER(MainStockTab, OnSwitch)};
    ui::Button buttonCreate{this, ContentPath + "2", ZISHI_HANDLER(MainStockTab, OnCreate)};
    ui::Button buttonOrder{this, ContentPath + "Activity/Order", ZISHI_HANDLER(MainStockTab, OnOrder)};
    ui::Button buttonClaim{this, ContentPath + "Activity/Claim", ZISHI_HANDLER(MainStockTab, OnClaim)};
    ui::Button buttonBonus{this, ContentPath + "Activity/Bonus", ZISHI_HANDLER(MainStockTab, OnBonus)};
    ui::Node viewport{this, QStringLiteral("Section1/Scroll View/Viewport")};
    bool isWatch = true;
    // Counts the fetches begun, so a reveal that a fetch already answered fetches nothing more.
    int m_Fetches = 0;
};
