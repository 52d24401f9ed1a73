#include "social/MainSocialTab.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/MoneyUtility.h"
#include "lists/ListProviders.h"
#include "net/RpcComponent.h"
#include "social/InformationForm.h"
#include "ui/Dispatch.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

MainSocialTab::MainSocialTab() : m_Followees(FriendListItem::Roles()) {}

MainSocialTab::~MainSocialTab() = default;

void MainSocialTab::OnAttached()
{
    friendList.SetModel(&m_Followees);
}

QCoro::Task<> MainSocialTab::OnBecameVisible()
{
    ShowUnread();
    return FetchData();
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
        Dispatch::Start("MainSocialTab.FetchData", [this] { return FetchData(); });
}

QCoro::Task<> MainSocialTab::FetchData()
{
    using Void = AccountClient::Void;
    // The three do not wait for one another; what they show still comes in this order.
    AccountClient& accounts = RpcComponent::Current().AccountClient();
    auto followeesCall = Scoped(accounts.myFollowee(Void()));
    auto ownCall = Scoped(accounts.getInfo(Void()));
    auto followersCall = Scoped(accounts.myFollower(Void()));
    // The reply first: a failed call throws here and the list stays as it was.
    AccountClient::UserPage page = co_await std::move(followeesCall);
    noResultHint.SetVisible(page.content().empty());
    std::vector<FriendListItem::AccountBrief> followees(std::make_move_iterator(page.mutable_content()->begin()),
                                                        std::make_move_iterator(page.mutable_content()->end()));
    m_Followees.Update(std::move(followees));
    friendList.Layout();
    txtFolloweeCount.SetText(QString::number(m_Followees.Count()));
    // Each of the other figures fails on its own, without taking the list with it.
    co_await Dispatch::Guard("MainSocialTab.ShowOwnAccount", ShowOwnAccount(std::move(ownCall)));
    co_await Dispatch::Guard("MainSocialTab.ShowFollowerCount", ShowFollowerCount(std::move(followersCall)));
}

QCoro::Task<> MainSocialTab::ShowOwnAccount(QCoro::Task<AccountClient::AccountInfo> reply)
{
    const AccountClient::AccountInfo info = co_await std::move(reply);
    txtPlayerName.SetText(QString::fromStdString(info.name()));
    txtPlayerId.SetText(FriendListItem::IdText(info.id()));
    txtBalance.SetText(MoneyUtility::GetString(info.balance()));
}

QCoro::Task<> MainSocialTab::ShowFollowerCount(QCoro::Task<AccountClient::Num> reply)
{
    const AccountClient::Num followers = co_await std::move(reply);
    txtFollowerCount.SetText(QString::number(followers.value()));
}

void MainSocialTab::OnSearch()
{
    // Without a keyword the search form is not opened.
    if (const std::optional<QString> keyword = ListProviders::TakeKeyword(inputSearch))
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::UserSearch(*keyword));
}

void MainSocialTab::OnMessage()
{
    UIExtension::Open<InformationForm>(GameEntry::UI);
}
