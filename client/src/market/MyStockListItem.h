#pragma once

#include "main.pb.h"
#include "market_ext.pb.h"

#include "ui/Elements.h"
#include "ui/RowModel.h"
#include "ui/UGuiComponent.h"

#include <QVariantMap>

#include <optional>
#include <vector>

// One word of the stock tab, a row the tab's view makes from UI/UIItems/MyStockListItem: name,
// status, price, change and market value; the owner's look on words the signed-in player created. A
// held word on a server with the market extension shows the player's position instead of the word's
// totals: the shares held, their market value, their average cost and the unrealised profit with its
// percentage. A tap opens the word's detail. The row's texts come from the tab's
// model; the component keeps the name cut to its column and reads what the row stands for from it.
class MyStockListItem : public UGuiComponent
{
  public:
    using StockBrief = com::brindlecove::grpc::service::StockBrief;
    using Position = zishi::ext::v1::Position;

    // A row of the tab's model: the word and, for a held word on a server that knows costs, the
    // player's position in it; `costs` when the list shows cost lines (all its rows have their room).
    struct Row
    {
        StockBrief stock;
        std::optional<Position> position;
        bool costs = false;
        int flash = 0; // which way the live price last moved, shown each time flashSerial moves on
        int flashSerial = 0;
    };
    // The row with its word's live `quote`, the price flashing the way it moved.
    static Row Live(Row row, const zishi::ext::v1::Quote& quote);
    using Model = ui::RowModel<Row>;
    // The roles the row's layout takes, each worked out from a row when the row is shown.
    static std::vector<Model::Role> Roles();
    // Every role's value for one word: what its row shows.
    static QVariantMap Values(const StockBrief& data, const Position* position = nullptr);

    int StockId() const;
    bool IsOwned() const;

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

  protected:
    void OnAttached() override;

  private:
    void FitName();
    void OnClick();

    ui::Button button{this, "Button", ZISHI_HANDLER(MyStockListItem, OnClick)};
};
