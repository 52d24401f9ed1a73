#include "social/FriendListItem.h"

#include "core/GameEntry.h"
#include "data/NumberUtility.h"
#include "social/GiftFlow.h"
#include "ui/UIExtension.h"

std::vector<FriendListItem::Model::Role> FriendListItem::Roles()
{
    return {
        {"userId", [](const AccountBrief& user) { return QVariant(user.id()); }},
        {"nameText", [](const AccountBrief& user) { return QVariant(QString::fromStdString(user.name())); }},
        {"idText", [](const AccountBrief& user) { return QVariant(IdText(user.id())); }},
    };
}

QString FriendListItem::IdText(int id)
{
    return QStringLiteral("ID ") + NumberUtility::SixDigits(id);
}

int FriendListItem::UserId() const
{
    return Root() ? Root()->property("userId").toInt() : 0;
}

QString FriendListItem::Name() const
{
    return Root() ? Root()->property("nameText").toString() : QString();
}

void FriendListItem::OnInfo()
{
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::UserInfoForm, UserId());
}

void FriendListItem::OnGiveMoney()
{
    GiftFlow::Open(UserId(), Name());
}
