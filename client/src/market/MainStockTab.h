#pragma once

#include "data/LiveChangedEventArgs.h"
#include "lists/LiveRows.h"
#include "main.pb.h"
#include "market/MyStockListItem.h"
#include "ui/Elements.h"
#include "ui/EventListener.h"
#include "ui/Property.h"
#include "ui/RecyclingList.h"
#include "ui/TabComponent.h"

#include <QHash>
#include <QList>

// The player's words: watched or held, and their orders, subscriptions and creator's bonuses.
// The list is fetched each time the view comes into sight, also when a form that covered the main
// form closes, so a word just created, watched or sold shows as it now is. The words are a model
// under a recycling view: a refresh changes the rows in place, a switch starts the list over. While
// the tab is in sight its rows follow the live market in place.
class MainStockTab : public TabComponent
{
  public:
    MainStockTab();
    ~MainStockTab() override;

    using StockBrief = com::brindlecove::grpc::service::StockBrief;
    using StockBriefPage = com::brindlecove::grpc::service::StockBriefPage;
    static inline const QString ContentPath = QStringLiteral("Section1/Scroll View/Viewport/Content/");

    using Position = MyStockListItem::Position;
    // A word's position by its id.
    using Positions = QHash<int, Position>;

    // Fetches the list shown and rebuilds it from the reply; a failed fetch leaves the list as it was.
    QCoro::Task<> FetchData();
    // Shows a reply: `anew` for another list (the view lets go of its rows and starts at the top),
    // otherwise the rows change in place and the page stays where it is.
    void Show(StockBriefPage page, const Positions& positions, bool anew);
    bool IsWatch() const { return isWatch; }
    // The rows the view shows now, top to bottom.
    QList<MyStockListItem*> Items() const { return stockList.Rows(); }
    // Every word of the last reply.
    const MyStockListItem::Model& Words() const { return m_Words; }

  protected:
    void OnAttached() override;
    QCoro::Task<> OnBecameVisible() override;

  private:
    QCoro::Task<StockBriefPage> Fetch(bool watched) const;
    // The held words' costs, on a server with the market extension; none otherwise, and none when
    // the extension fails: the game's own list is shown either way.
    QCoro::Task<Positions> FetchPositions(bool watched) const;
    void OnLive(const LiveChangedEventArgs& changed);
    // The rows count as on screen while the tab is shown and nothing covers the main form.
    void FollowLive();

    QCoro::Task<> OnSwitch();
    void OnCreate();
    void OnOrder();
    void OnClaim();
    void OnBonus();

    ui::Node noStockHint{this, ContentPath + "Stocks/NoStockHint"};
    ui::Label textNoStockHint{this, ContentPath + "Stocks/NoStockHint/Text"};
    ui::RecyclingList<MyStockListItem> stockList{this, ContentPath + "Stocks/List", "MyStockListItem(Clone)"};
    ui::Property<bool> positionsShown{this, "", "positions"};
    ui::Button buttonSwitch{this, ContentPath + "1", ZISHI_HANDLER(MainStockTab, OnSwitch)};
    ui::Button buttonCreate{this, ContentPath + "2", ZISHI_HANDLER(MainStockTab, OnCreate)};
    ui::Button buttonOrder{this, ContentPath + "Activity/Order", ZISHI_HANDLER(MainStockTab, OnOrder)};
    ui::Button buttonClaim{this, ContentPath + "Activity/Claim", ZISHI_HANDLER(MainStockTab, OnClaim)};
    ui::Button buttonBonus{this, ContentPath + "Activity/Bonus", ZISHI_HANDLER(MainStockTab, OnBonus)};
    ui::Property<double> scrollY{this, "Section1/Scroll View/Viewport", "contentY"};
    ui::On<LiveChangedEventArgs> liveChanged{this, ZISHI_EVENT(MainStockTab, OnLive)};
    LiveRows m_Live{this};
    MyStockListItem::Model m_Words;
    bool isWatch = true;
    // Counts the fetches begun, so a reveal that a fetch already answered fetches nothing more.
    int m_Fetches = 0;
};
