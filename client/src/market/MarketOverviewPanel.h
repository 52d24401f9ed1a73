#pragma once

#include "market_ext.pb.h"
#include "ui/Elements.h"
#include "ui/Property.h"
#include "ui/UGuiComponent.h"

// The listed board's day at a glance: how many words rise, stay and fall, and a button for each list
// of leading words (by rise, by fall, by money traded), which fetches when it opens.
class MarketOverviewPanel : public UGuiComponent
{
  public:
    using Overview = zishi::ext::v1::Overview;

    void Show(const Overview& overview);
    void Hide();

  private:
    void OnGainers();
    void OnLosers();
    void OnTurnover();

    ui::Label txtRising{this, "Counts/Rising"};
    ui::Label txtFlat{this, "Counts/Flat"};
    ui::Label txtFalling{this, "Counts/Falling"};
    ui::Property<int> rising{this, "", "rising"};
    ui::Property<int> flat{this, "", "flat"};
    ui::Property<int> falling{this, "", "falling"};
    ui::Button btnGainers{this, "Kinds/Gainers", ZISHI_HANDLER(MarketOverviewPanel, OnGainers)};
    ui::Button btnLosers{this, "Kinds/Losers", ZISHI_HANDLER(MarketOverviewPanel, OnLosers)};
    ui::Button btnTurnover{this, "Kinds/Turnover", ZISHI_HANDLER(MarketOverviewPanel, OnTurnover)};
};
