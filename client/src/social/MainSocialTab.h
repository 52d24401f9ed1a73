#pragma once

#include "social/FriendListItem.h"
#include "ui/Elements.h"
#include "ui/Prefab.h"
#include "ui/TabComponent.h"

#include <functional>

// The players the player follows, player search, the inbox, and the way to their profiles and gifts.
class MainSocialTab : public TabComponent
{
  public:
    ~MainSocialTab() override;

    // Reloads the followee list and the follower count. A failed fetch leaves both as they were.
    void FetchData();
    void AddItem(const FriendListItem::AccountBrief& data);

    // The items of the list, in server order.
    QList<FriendListItem*> Items() const;

    // Reloads the list of the social tab that started last; nothing before one has started. Other
    // screens run it after they changed whom the player follows.
    static std::function<void()> Refresher;

  protected:
    void OnBecameVisible() override;
    void OnStart() override;

  private:
    void OnSearch();
    void OnMessage();
    void ShowOwnAccount();
    void FetchFollowerCount();

    ui::Label txtPlayerName{this, "Me/Name"};
    ui::Label txtPlayerId{this, "Me/Id"};
    ui::Label txtFolloweeCount{this, "Me/Figures/Followees/Value"};
    ui::Label txtFollowerCount{this, "Me/Figures/Followers/Value"};
    ui::Input inputSearch{this, "Search/Input"};
    ui::Button btnSearch{this, "Search/SearchButton", ZISHI_HANDLER(MainSocialTab, OnSearch)};
    ui::Button btnMessage{this, "Header/MessageButton", ZISHI_HANDLER(MainSocialTab, OnMessage)};
    ui::Node noResultHint{this, "Friends/NoResultHint"};
    ui::Node friendListParent{this, "Friends/Scroll/List"};
    ui::Prefab<FriendListItem> itemPrefab{this, "FriendListItem"};
};
