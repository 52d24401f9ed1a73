#include "social/MainSocialTab.h"

#include "core/GameEntry.h"
#include "data/MoneyUtility.h"
#include "lists/ListProviders.h"
#include "social/InformationForm.h"
#include "net/RpcComponent.h"
#include "social/SocialRpc.h"
#include "ui/Dispatch.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

std::function<void()> MainSocialTab::Refresher;

namespace {
// The tab Refresher reloads, so that a tab going away takes its Refresher with it.
const MainSocialTab* s_RefreshedTab = nullptr;
} // namespace

MainSocialTab::~MainSocialTab()
{
    if (s_RefreshedTab == this) {
        s_RefreshedTab = nullptr;
        Refresher = nullptr;
    }
}

QCoro::Task<> MainSocialTab::OnBecameVisible()
{
    return FetchData();
}

void MainSocialTab::OnStart()
{
    s_RefreshedTab = this;
    Refresher = [this] { Dispatch::Start("MainSocialTab.FetchData", [this] { return FetchData(); }); };
}

QCoro::Task<> MainSocialTab::FetchData()
{
    using Void = AccountClient::Void;
    // The three do not wait for one another; what they show still comes in this order.
    AccountClient& accounts = RpcComponent::Current().AccountClient();
    auto followees = Scoped(accounts.myFollowee(Void()));
    auto own = Scoped(accounts.getInfo(Void()));
    auto followers = Scoped(accounts.myFollower(Void()));
    // The reply first: a failed call throws here and the list stays as it was.
    const AccountClient::UserPage page = co_await std::move(followees);
    itemPrefab.Clear(friendListParent);
    noResultHint.SetVisible(page.content().empty());
    for (const auto& brief : page.content())
        AddItem(brief);
    txtFolloweeCount.SetText(QString::number(page.content_size()));
    // Each of the other figures fails on its own, without taking the list with it.
    co_await Dispatch::Guard("MainSocialTab.ShowOwnAccount", ShowOwnAccount(std::move(own)));
    co_await Dispatch::Guard("MainSocialTab.ShowFollowerCount", ShowFollowerCount(std::move(followers)));
}

void MainSocialTab::AddItem(const FriendListItem::AccountBrief& data)
{
    if (FriendListItem* item = itemPrefab.Add(friendListParent))
        item->Init(data, [this] { Dispatch::Start("MainSocialTab.FetchData", [this] { return FetchData(); }); });
}

QList<FriendListItem*> MainSocialTab::Items() const
{
    QList<FriendListItem*> items;
    for (QQuickItem* copy : itemPrefab.Copies(friendListParent))
        if (FriendListItem* item = ui::Prefab<FriendListItem>::Of(copy))
            items.append(item);
    return items;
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
    if (const std::optional<QString> keyword = ListProviders::TakeKeyword(inputSearch))
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::UserSearch(*keyword));
}

void MainSocialTab::OnMessage()
{
    UIExtension::Open<InformationForm>(GameEntry::UI);
}
