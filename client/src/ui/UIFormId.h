#pragma once

#include <QString>

#include <cstdint>

// Row ids of the UIForm data table. Values nobody opens keep their numbers.
enum class UIFormId : uint8_t {
    Undefined = 0,
    DialogForm = 1,
    LoadingForm = 2,
    AnnouncementForm = 3,
    LoginForm = 4,
    ServerForm = 5,
    SelectRoleForm = 6,
    CreateRoleForm = 7,
    OfflineRewardForm = 8,
    DisconnectedForm = 9,
    SettingForm = 10,
    InformationForm = 11,
    MainForm = 12,
    SetStockForm = 13,
    CommonListForm = 14,
    StockDetailForm = 15,
    BuyOrderForm = 16,
    SellOrderForm = 17,
    ClaimForm = 18,
    IdentityVerifyForm = 19,
    OneInputForm = 20,
    PhoneLoginForm = 21,
    SetPreferenceForm = 22,
    AgreementForm = 23,
    StockManagementForm = 24,
    OrderDetailForm = 25,
    StockPriceDetailForm = 26,
    UserInfoForm = 27,
    AddFriendForm = 28,
};

// The enumerator's name, which is also the asset name of the form in the UIForm data table.
QString UIFormIdName(UIFormId id);
