#pragma once

#include "market_ext.pb.h"
#include "ui/Elements.h"
#include "ui/Property.h"
#include "ui/UGuiComponent.h"

// The player's position in the word, on a server with the market extension: shares, their
// average cost, the unrealised profit and its percentage. Hidden while the player holds none.
class StockPositionPanel : public UGuiComponent
{
  public:
    using Position = zishi::ext::v1::Position;
    using Positions = zishi::ext::v1::Positions;

    // The position in `stockId` among the player's positions, or hidden when there is none.
    void ShowOf(const Positions& positions, int stockId);
    void Show(const Position& position);
    void Hide();

  private:
    ui::Label txtAmount{this, "Row/Amount/Value"};
    ui::Label txtCost{this, "Row/Cost/Value"};
    ui::Label txtProfit{this, "Row/Profit/Value"};
    ui::Label txtPercent{this, "Row/ProfitPercent/Value"};
    ui::Property<int> profitTrend{this, "Row/Profit", "trend"};
};
