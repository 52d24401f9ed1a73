#pragma once

#include "main.pb.h"

#include <QVariantMap>
#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

// One word of the stock tab, made from the template UI/UIItems/MyStockListItem: name, status, price,
// change and market value; the owner's look on words the signed-in player created. A tap opens the
// word's detail.
class MyStockListItem : public UGuiComponent
{
  public:
    using StockBrief = com::brindlecove::grpc::service::StockBrief;

    // What a new copy starts with: its texts, trend and owner look, set before its bindings run.
    static QVariantMap InitialProperties(const StockBrief& data);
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

  private:
    void OnClick();

    ui::Button button{this, "Button", ZISHI_HANDLER(MyStockListItem, OnClick)};
    int m_StockId = 0;
    bool m_Owned = false;
};
