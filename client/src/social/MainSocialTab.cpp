#include "social/MainSocialTab.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/MoneyUtility.h"
#include "lists/ListProviders.h"
#include "social/InformationForm.h"
#include "social/SocialRpc.h"
#include "ui/Dispatch.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

MainSocialTab::MainSocialTab() : m_Followees(FriendListItem::Roles()) {}

MainSocialTab::~MainSocialTab() = default;

void MainSocialTab::OnAttached()
{
    friendList.SetModel(&m_Followees);
}

void MainSocialTab::OnBecameVisible()
{
    ShowUnread();
    FetchData();
}

void MainSocialTab::OnLive(const LiveChangedEventArgs& changed)
{
    if (changed.inbox)
        ShowUnread();
}

void MainSocialTab::ShowUnread()
{
    messageBadge.Set(GameEntry::GameData ? GameEntry::GameData->live->Unread() : 0);
}

void MainSocialTab::OnAccountChanged(const AccountChangedEventArgs&)
{
    // A tab never shown has nothing stale; its first showing fetches.
    if (HasStarted())
        FetchData();
}

void MainSocialTab::FetchData()
{
    using Void = AccountClient::Void;
    // The reply first: a failed call throws here and the list stays as it was.
    AccountClient::UserPage page = social::Accounts().myFollowee(Void());
    noResultHint.SetVisible(page.content().empty());
    std::vector<FriendListItem::AccountBrief> followees(std::make_move_iterator(page.mutable_content()->begin()),
                                                        std::make_move_iterator(page.mutable_content()->end()));
    m_Followees.Update(std::move(followees));
    friendList.Layout();
    txtFolloweeCount.SetText(QString::number(m_Followees.Count()));
    // Each of the other figures fails on its own, without taking the list with it.
    Dispatch::Run("MainSocialTab.ShowOwnAccount", [this] { ShowOwnAccount(); });
    Dispatch::Run("MainSocialTab.ShowFollowerCount", [this] { ShowFollowerCount(); });
}

void MainSocialTab::ShowOwnAccount()
{
    const AccountClient::AccountInfo info = social::Accounts().getInfo(AccountClient::Void());
    txtPlayerName.SetText(QString::fromStdString(info.name()));
    txtPlayerId.SetText(FriendListItem::IdText(info.id()));
    txtBalance.SetText(MoneyUtility::GetString(info.balance()));
}

void MainSocialTab::ShowFollowerCount()
{
    const AccountClient::Num followers = social::Accounts().myFollower(AccountClient::Void());
    txtFollowerCount.SetText(QString::number(followers.value()));
}

void MainSocialTab::OnSearch()
{
    if (const std::optional<QString> keyword = ListProviders::TakeKeyword(inputSearch))
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::UserSearch(*keyword));
}

void MainSocialTab::OnMessage()
{
    UIExtension::Open<InformationForm>(GameEntry::UI);
}
