#pragma once

#include "market/MarketOverviewPanel.h"
#include "market/TopicSectionComponent.h"
#include "ui/Elements.h"
#include "ui/Panel.h"
#include "ui/Prefab.h"
#include "ui/TabComponent.h"

#include "main.pb.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The market by board: totals, the listed board's movers on a server with the market extension, a
// section per first-level topic, the board's word list and word search.
class MainMarketTab : public TabComponent
{
  public:
    using BoardStaticsInfo = com::brindlecove::grpc::service::BoardStaticsInfo;
    using Overview = MarketOverviewPanel::Overview;

    // The count text of the totals: segmented from 10001 up, 10000 itself stays whole.
    static QString GetNumberString(int64_t n);
    // The board after `board` in the switch's cycle (listed, preparing, crowd-funding), none for a
    // code that is no board.
    static std::optional<int> NextBoard(int board);
    // The dictionary key of a board's name.
    static QString BoardLabelKey(int board);

    // Fetches one board and shows it; a failed fetch throws before anything on screen changes.
    QCoro::Task<> FetchData(int boardCode);
    // Shows a board's reply: the totals, the store's figures of its topics and every section anew.
    void ShowBoard(const BoardStaticsInfo& reply, int boardCode);
    // The movers' card, shown for the listed board only.
    void ShowOverview(const std::optional<Overview>& overview);
    int Board() const { return *board; }
    MarketOverviewPanel& Movers() { return *movers; }

  protected:
    QCoro::Task<> OnBecameVisible() override;

  private:
    QCoro::Task<> OnBoardSwitch();
    void OnBoardSeeAll();
    void OnSearch();

    QCoro::Task<BoardStaticsInfo> Fetch(int boardCode) const;
    // The listed board's overview, on a server that keeps one; none for other boards.
    QCoro::Task<std::optional<Overview>> FetchOverview(int boardCode) const;

    ui::Button buttonBoard{this, "Section1/Board", ZISHI_HANDLER(MainMarketTab, OnBoardSwitch)};
    ui::Node statistics{this, "Section2/Scroll View/Viewport/Content/Statistics"};
    ui::Button btnBoardSeeAll{this, "Section2/Scroll View/Viewport/Content/Statistics/Panel/SeeMore",
                              ZISHI_HANDLER(MainMarketTab, OnBoardSeeAll)};
    ui::Panel<MarketOverviewPanel> movers{this, "Section2/Scroll View/Viewport/Content/Movers"};
    ui::Label txtStatics{this, "Section2/Scroll View/Viewport/Content/Statistics/Panel/Statics"};
    ui::Input inputSearch{this, "Section1/Search/Input"};
    ui::Button btnSearch{this, "Section1/Search/Button", ZISHI_HANDLER(MainMarketTab, OnSearch)};
    ui::Node topicListParent{this, "Section2/Scroll View/Viewport/Content/Topics"};
    ui::Label txtEmptyNote{this, "Section2/Scroll View/Viewport/Content/EmptyBoard/Note"};
    ui::Prefab<TopicSectionComponent> topicSectionPrefab{this, "TopicSection"};
    // Shared with the board list's provider, which reads it when it fetches and may outlive the tab.
    std::shared_ptr<int> board = std::make_shared<int>(4);
};
