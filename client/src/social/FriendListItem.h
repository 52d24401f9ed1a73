#pragma once

#include "ui/Elements.h"
#include "ui/RowModel.h"
#include "ui/UGuiComponent.h"

#include "main.pb.h"

#include <vector>

// One player the player follows, a row the social tab's view makes: name and six-digit id, with
// the way to their profile and a gift. The texts come from the tab's model; the buttons act on the
// player the row shows.
class FriendListItem : public UGuiComponent
{
  public:
    using AccountBrief = com::brindlecove::grpc::service::AccountBrief;
    using Model = ui::RowModel<AccountBrief>;

    // The roles the row's layout takes.
    static std::vector<Model::Role> Roles();
    // "ID 000042"; an id of more digits is shown whole.
    static QString IdText(int id);

    int UserId() const;
    QString Name() const;

  private:
    void OnInfo();
    void OnGiveMoney();

    ui::Label txtName{this, "Name"};
    ui::Label txtId{this, "Id"};
    ui::Button btnInfo{this, "InfoButton", ZISHI_HANDLER(FriendListItem, OnInfo)};
    ui::Button btnGiveMoney{this, "GiftButton", ZISHI_HANDLER(FriendListItem, OnGiveMoney)};
};
