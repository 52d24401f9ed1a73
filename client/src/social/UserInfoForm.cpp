#include "social/UserInfoForm.h"

#include "core/GameEntry.h"
#include "data/AccountChangedEventArgs.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "social/GiftFlow.h"
#include "net/RpcComponent.h"
#include "ui/Dispatch.h"
#include "ui/EventListener.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"

void UserInfoForm::OnOpen(const int& userId)
{
    // A reused instance still holds the last player: nothing may act on that player until this
    // player's profile has arrived, and nothing of theirs stays on screen meanwhile.
    m_Loaded = false;
    userInfo.Clear();
    txtName.SetText(QString());
    txtId.SetText(QString());
    txtAssets.SetText(QString());

    Dispatch::Start("UserInfoForm.OnOpen", [this, userId] { return Load(userId); });
}

QCoro::Task<> UserInfoForm::Load(int userId)
{
    AccountClient::Num request;
    request.set_value(userId);
    userInfo = co_await Scoped(RpcComponent::Current().AccountClient().getUser(request));
    m_Loaded = true;
    ShowFollowLabel();
    txtName.SetText(QString::fromStdString(userInfo.name()));
    txtId.SetText(NumberUtility::SixDigits(userInfo.id()));
    txtAssets.SetText(MoneyUtility::GetString(userInfo.assets()));
}

void UserInfoForm::ShowFollowLabel() const
{
    // The label names what a press will do: a followed player, with isfollow() above 0, gets the
    // UnFollow text.
    btnFollow.SetLabel(Loc::Translate(userInfo.isfollow() > 0 ? QStringLiteral("Form.UserInfo.UnFollow")
                                                              : QStringLiteral("Form.UserInfo.Follow")));
}

QCoro::Task<> UserInfoForm::OnFollow()
{
    if (!m_Loaded)
        co_return;
    AccountClient::Num request;
    request.set_value(userInfo.id());
    const bool following = userInfo.isfollow() > 0;
    AccountClient& accounts = RpcComponent::Current().AccountClient();
    auto call = following ? accounts.unFollow(request) : accounts.follow(request);
    const AccountClient::Code reply = co_await Scoped(std::move(call));
    const int code = reply.code();
    if (code == CodeFollowSelf) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->Show(FollowSelfText);
        co_return;
    }
    if (code != 0) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowError(code);
        co_return;
    }
    userInfo.set_isfollow(following ? 0 : 1);
    ShowFollowLabel();
    ui::Raise<AccountChangedEventArgs>();
}

void UserInfoForm::OnGiveMoney()
{
    if (!m_Loaded)
        return;
    GiftFlow::Open(userInfo.id(), QString::fromStdString(userInfo.name()));
}
