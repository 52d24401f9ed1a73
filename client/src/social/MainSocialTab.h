#pragma once

#include "net/AccountClient.h"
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

    // Reloads the followee list, the player's own card and the follower count, asked all at once. A
    // failed fetch of the list leaves the list as it was.
    QCoro::Task<> FetchData();
    void AddItem(const FriendListItem::AccountBrief& data);

    // The items of the list, in server order.
    QList<FriendListItem*> Items() const;

    // Reloads the tab that started last; empty before one has started. Other screens run it after
    // they changed whom the player follows or what the player owns.
    static std::function<void()> Refresher;

  protected:
    QCoro::Task<> OnBecameVisible() override;
    void OnStart() override;

  private:
    void OnSearch();
    void OnMessage();
    QCoro::Task<> ShowOwnAccount(QCoro::Task<AccountClient::AccountInfo> reply);
    QCoro::Task<> ShowFollowerCount(QCoro::Task<AccountClient::Num> reply);

    ui::Label txtPlayerName{this, "Me/Name"};
    ui::Label txtPlayerId{this, "Me/Id"};
    ui::Label txtBalance{this, "Me/Figures/Balance/Value"};
    ui::Label txtFolloweeCount{this, "Me/Figures/Followees/Value"};
    ui::Label txtFollowerCount{this, "Me/Figures/Followers/Value"};
    ui::Input inputSearch{this, "Search/Input"};
    ui::Button btnSearch{this, "Search/SearchButton", ZISHI_HANDLER(MainSocialTab, OnSearch)};
    ui::Button btnMessage{this, "Header/MessageButton", ZISHI_HANDLER(MainSocialTab, OnMessage)};
    ui::Node noResultHint{this, "Friends/NoResultHint"};
    ui::Node friendListParent{this, "Friends/Scroll/List"};
    ui::Prefab<FriendListItem> itemPrefab{this, "FriendListItem"};
};
