/*
 * Turns a form id into its name by using the enum value as an index into a table of strings.
 */
#include "ui/UIFormId.h"

QString UIFormIdName(UIFormId id)
{
    // The order must follow the enum's numbers: StockDetailForm is 15 and stands at index 15.
    static const char* const names[] = {
        "Undefined",         "DialogForm",        "LoadingForm",         "AnnouncementForm",   "LoginForm",
        "ServerForm",        "SelectRoleForm",    "CreateRoleForm",      "OfflineRewardForm",  "DisconnectedForm",
        "SettingForm",       "InformationForm",   "MainForm",            "SetStockForm",       "CommonListForm",
        "StockDetailForm",   "BuyOrderForm",      "SellOrderForm",       "ClaimForm",          "IdentityVerifyForm",
        "OneInputForm",      "PhoneLoginForm",    "SetPreferenceForm",   "AgreementForm",      "StockManagementForm",
        "OrderDetailForm",   "StockPriceDetailForm", "UserInfoForm",     "AddFriendForm",
    };
    const auto index = static_cast<size_t>(id);
    // An id past the table, such as 29, comes back as the text "29".
    return index < std::size(names) ? QString::fromLatin1(names[index]) : QString::number(index);
}
