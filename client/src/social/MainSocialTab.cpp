#include "social/MainSocialTab.h"

#include "core/GameEntry.h"
#include "data/MoneyUtility.h"
#include "lists/ListProviders.h"
#include "social/InformationForm.h"
#include "social/SocialRpc.h"
#include "ui/Dispatch.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

void MainSocialTab::OnBecameVisible()
{
    FetchData();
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
    const AccountClient::UserPage page = social::Accounts().myFollowee(Void());
    itemPrefab.Clear(friendListParent);
    noResultHint.SetVisible(page.content().empty());
    for (const auto& brief : page.content())
        AddItem(brief);
    txtFolloweeCount.SetText(QString::number(page.content_size()));
    // Each of the other figures fails on its own, without taking the list with it.
    Dispatch::Run("MainSocialTab.ShowOwnAccount", [this] { ShowOwnAccount(); });
    Dispatch::Run("MainSocialTab.ShowFollowerCount", [this] { ShowFollowerCount(); });
}

void MainSocialTab::AddItem(const FriendListItem::AccountBrief& data)
{
    if (FriendListItem* item = itemPrefab.Add(friendListParent))
        item->Init(data, [this] { FetchData(); });
}

QList<FriendListItem*> MainSocialTab::Items() const
{
    QList<FriendListItem*> items;
    for (QQuickItem* copy : itemPrefab.Copies(friendListParent))
        if (FriendListItem* item = ui::Prefab<FriendListItem>::Of(copy))
            items.append(item);
    return items;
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
