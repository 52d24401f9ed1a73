#include "social/FriendListItem.h"

#include "core/GameEntry.h"
#include "data/NumberUtility.h"
#include "social/GiftFlow.h"
#include "ui/UIExtension.h"

QString FriendListItem::IdText(int id)
{
    return QStringLiteral("ID ") + NumberUtility::SixDigits(id);
}

void FriendListItem::Init(const AccountBrief& brief, const std::function<void()>&)
{
    data = brief;
    txtName.SetText(QString::fromStdString(data.name()));
    txtId.SetText(IdText(data.id()));
}

void FriendListItem::OnInfo()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::UserInfoForm, int(data.id()));
}

void FriendListItem::OnGiveMoney()
{
    GiftFlow::Open(data.id(), QString::fromStdString(data.name()));
}
