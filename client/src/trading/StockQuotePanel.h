#pragma once

#include "main.pb.h"
#include "trading/PlainRow.h"
#include "ui/Elements.h"
#include "ui/Prefab.h"
#include "ui/Property.h"
#include "ui/UGuiComponent.h"

// The word's price and the day's change in the rising or falling colour, the progress of a running
// issue, and the seven figures of the word as rows.
class StockQuotePanel : public UGuiComponent
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;

    void Clear();
    void Show(const StockDetail& detail);
    // The price just changed that way (1 up, -1 down): the flash behind it; 0 shows nothing.
    void Flash(int direction);

  private:
    ui::Label txtPrice{this, "Price"};
    ui::Label txtChange{this, "Change"};
    ui::Node progress{this, "Progress"};
    ui::Label txtProgress{this, "Progress/Text"};
    ui::Property<double> progressFraction{this, "Progress", "fraction"};
    ui::Property<int> trend{this, "", "trend"};
    ui::Property<int> flashDirection{this, "", "flashDirection"};
    ui::Property<int> flashSerial{this, "", "flashSerial"};
    int m_Flashes = 0;
    ui::Node attributes{this, "Attributes"};
    ui::Prefab<PlainRow> attributeRow{this, "AttributeRow"};
};
