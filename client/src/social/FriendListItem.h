#pragma once

#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

#include "main.pb.h"

#include <functional>

// One player the player follows: name and six-digit id, with the way to their profile and a gift.
class FriendListItem : public UGuiComponent
{
  public:
    using AccountBrief = com::brindlecove::grpc::service::AccountBrief;

    // `refresh` reloads the list the item is in; nothing the item does changes that list.
    void Init(const AccountBrief& data, const std::function<void()>& refresh);
    const AccountBrief& Data() const { return data; }

    // "ID 000042"; an id of more digits is shown whole.
    static QString IdText(int id);

  private:
    void OnInfo();
    void OnGiveMoney();

    ui::Label txtName{this, "Name"};
    ui::Label txtId{this, "Id"};
    ui::Button btnInfo{this, "InfoButton", ZISHI_HANDLER(FriendListItem, OnInfo)};
    ui::Button btnGiveMoney{this, "GiftButton", ZISHI_HANDLER(FriendListItem, OnGiveMoney)};
    AccountBrief data;
};
