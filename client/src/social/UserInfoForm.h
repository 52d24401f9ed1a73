#pragma once

#include "net/AccountClient.h"
#include "ui/Elements.h"
#include "ui/Form.h"

// Another player's profile: name, six-digit id and total assets, with following and a gift.
class UserInfoForm : public ui::Form<UserInfoForm, int>
{
  public:
    static constexpr UIFormId Id = UIFormId::UserInfoForm;
    // What the server answers when the player tries to follow themself.
    static constexpr int CodeFollowSelf = 1;
    static inline const QString FollowSelfText = QStringLiteral("你不能关注自己");

    QCoro::Task<> OnFollow();
    void OnGiveMoney();

    const AccountClient::UserDetailInfo& UserInfo() const { return userInfo; }
    // Whether this opening's profile arrived; until it has, the buttons do nothing.
    bool IsLoaded() const { return m_Loaded; }

  protected:
    void OnOpen(const int& userId) override;

  private:
    QCoro::Task<> Load(int userId);
    void ShowFollowLabel() const;
    void OnCloseButton() { Close(); }

    ui::Label txtName{this, "Card/Name"};
    ui::Label txtId{this, "Card/IdRow/Id"};
    ui::Label txtAssets{this, "Card/Assets/Value"};
    ui::Button btnFollow{this, "Card/Buttons/FollowButton", ZISHI_HANDLER(UserInfoForm, OnFollow)};
    ui::Button btnGiveMoney{this, "Card/Buttons/GiftButton", ZISHI_HANDLER(UserInfoForm, OnGiveMoney)};
    ui::Button btnClose{this, "Card/CloseButton", ZISHI_HANDLER(UserInfoForm, OnCloseButton)};
    AccountClient::UserDetailInfo userInfo;
    bool m_Loaded = false;
};
