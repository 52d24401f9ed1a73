#pragma once

#include "data/AccountChangedEventArgs.h"
#include "data/LiveChangedEventArgs.h"
#include "net/AccountClient.h"
#include "social/FriendListItem.h"
#include "ui/Elements.h"
#include "ui/EventListener.h"
#include "ui/Property.h"
#include "ui/RecyclingList.h"
#include "ui/TabComponent.h"

// The players the player follows, player search, the inbox, and the way to their profiles and gifts.
// Once it has been shown, a change the player made to their account elsewhere (a follow, a gift)
// reloads it. The inbox button carries the count of what the player has not read.
class MainSocialTab : public TabComponent
{
  public:
    MainSocialTab();
    ~MainSocialTab() override;

    // Reloads the followee list, the player's own card and the follower count, asked all at once. A
    // failed fetch of the list leaves the list as it was.
    QCoro::Task<> FetchData();

    // The rows the view shows now, in server order, and every followee of the last reply.
    QList<FriendListItem*> Items() const { return friendList.Rows(); }
    const FriendListItem::Model& Followees() const { return m_Followees; }

  protected:
    void OnAttached() override;
    QCoro::Task<> OnBecameVisible() override;

  private:
    void OnAccountChanged(const AccountChangedEventArgs&);
    void OnLive(const LiveChangedEventArgs& changed);
    void ShowUnread();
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
    ui::RecyclingList<FriendListItem> friendList{this, "Friends/Scroll/List", "FriendListItem(Clone)"};
    ui::On<AccountChangedEventArgs> accountChanged{this, ZISHI_EVENT(MainSocialTab, OnAccountChanged)};
    ui::Property<int> messageBadge{this, "Header/MessageButton/Badge", "count"};
    ui::On<LiveChangedEventArgs> liveChanged{this, ZISHI_EVENT(MainSocialTab, OnLive)};
    FriendListItem::Model m_Followees;
};
