#pragma once

#include "lists/CommonListItem.h"
#include "lists/ListItemData.h"
#include "market_ext.pb.h"
#include "ui/Elements.h"
#include "ui/Property.h"
#include "ui/RecyclingList.h"
#include "ui/RowModel.h"
#include "ui/UGuiComponent.h"

// The listed board's day at a glance: how many words rise, stay and fall, and the leading words by
// rise, by fall or by money traded. The choice between them shows what the last overview held.
class MarketOverviewPanel : public UGuiComponent
{
  public:
    using Overview = zishi::ext::v1::Overview;

    enum Kind { Gainers = 0, Losers = 1, Turnover = 2 };
    // Rows of each kind shown: the leading five fit the page above the topics.
    static constexpr int Shown = 5;

    MarketOverviewPanel();

    void Show(const Overview& overview);
    void Hide();
    void ShowKind(Kind kind);
    Kind CurrentKind() const { return m_Kind; }
    const ui::RowModel<ListItemData>& Rows() const { return m_Rows; }

  protected:
    void OnAttached() override;

  private:
    void OnGainers() { ShowKind(Gainers); }
    void OnLosers() { ShowKind(Losers); }
    void OnTurnover() { ShowKind(Turnover); }

    ui::Label txtRising{this, "Counts/Rising"};
    ui::Label txtFlat{this, "Counts/Flat"};
    ui::Label txtFalling{this, "Counts/Falling"};
    ui::Property<int> rising{this, "", "rising"};
    ui::Property<int> flat{this, "", "flat"};
    ui::Property<int> falling{this, "", "falling"};
    ui::Button btnGainers{this, "Kinds/Gainers", ZISHI_HANDLER(MarketOverviewPanel, OnGainers)};
    ui::Button btnLosers{this, "Kinds/Losers", ZISHI_HANDLER(MarketOverviewPanel, OnLosers)};
    ui::Button btnTurnover{this, "Kinds/Turnover", ZISHI_HANDLER(MarketOverviewPanel, OnTurnover)};
    ui::Property<int> currentKind{this, "Kinds", "current"};
    ui::RecyclingList<CommonListItem> list{this, "List", "CommonListItem(Clone)"};
    ui::RowModel<ListItemData> m_Rows;
    Overview m_Overview;
    Kind m_Kind = Gainers;
};
