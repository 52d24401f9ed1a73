#pragma once

#include "main.pb.h"
#include "market_ext.pb.h"

#include "ui/Elements.h"
#include "ui/UGuiComponent.h"
#include <QVariantMap>

// One word of the stock tab, made from the template UI/UIItems/MyStockListItem: name, status, price,
// change and market value; the owner's look on words the signed-in player created. A held word on a
// server with the market extension shows the player's position instead of the word's totals: the
// shares held, their market value, their average cost and the unrealised profit with its
// percentage. A tap opens the word's detail.
class MyStockListItem : public UGuiComponent
{
  public:
    using StockBrief = com::brindlecove::grpc::service::StockBrief;
    using Position = zishi::ext::v1::Position;

    // What a new copy starts with: its texts, trend and owner look, set before its bindings run;
    // with a `position`, its cost and profit lines too.
    static QVariantMap InitialProperties(const StockBrief& data, const Position* position = nullptr);
    // Takes the word's id for the tap and cuts the name to its column when it does not fit.
    void Init(const StockBrief& data);
    int StockId() const { return m_StockId; }
    bool IsOwned() const { return m_Owned; }

    ui::Node background{this, "Button/Background"};
    ui::Node spriteBgOwner{this, "Button/OwnerBackground"};
    ui::Node ownerSeal{this, "OwnerSeal"};
    ui::Label textName{this, "Name"};
    ui::Label textStatus{this, "Status"};
    ui::Label textPrice{this, "Price"};
    ui::Label textChange{this, "Change"};
    ui::Label textValue{this, "Value"};
    ui::Label textCost{this, "Cost"};
    ui::Label textProfit{this, "Profit"};
    ui::Label textProfitPercent{this, "ProfitPercent"};

  private:
    void OnClick();

    ui::Button button{this, "Button", ZISHI_HANDLER(MyStockListItem, OnClick)};
    int m_StockId = 0;
    bool m_Owned = false;
};
