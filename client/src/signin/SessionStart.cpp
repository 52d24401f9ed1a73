#include "signin/SessionStart.h"

#include "core/Constant.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "framework/SettingComponent.h"
#include "net/RpcComponent.h"
#include "platform/GameAnalytics.h"
#include "platform/StoreAnalytics.h"
#include "signin/LoginForm.h"
#include "ui/ToastManagerComponent.h"

#include <memory>

bool SessionStart::Run()
{
    RpcComponent* rpc = GameEntry::RpcComponent;
    GameDataComponent* gameData = GameEntry::GameData;
    fw::SettingComponent* settings = GameEntry::Setting;
    if (!rpc || !gameData || !settings) {
        Log::Error(QStringLiteral("The game can not start: the RPC, game data or setting component is missing."));
        return false;
    }

    rpc->ConnectToServer(
        QStringLiteral("%1:%2").arg(Constant::Setting::ServerIp).arg(Constant::Setting::ServerGamePort).toStdString());

    // The channel, not the call, carries the sign-in: the account id stays empty.
    AccountClient::Token token;
    token.set_token(settings->GetString(LoginForm::TokenKey).toStdString());
    const AccountClient::Code code = rpc->AccountClient().auth(token);
    if (code.code() != Constant::Success) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowLocalization(QStringLiteral("Common.LoginFailed"));
        settings->RemoveSetting(LoginForm::TokenKey);
        settings->Save();
        return false;
    }
    Log::Debug(QStringLiteral("login success"));

    gameData->accountInfo =
        std::make_shared<AccountClient::AccountInfo>(rpc->AccountClient().getInfo(AccountClient::Void()));
    const QString accountId = QString::number(gameData->accountInfo->id());
    platform::GameAnalytics::Instance().SetProfileId(accountId);
    platform::StoreAnalytics::Instance().SetUser(accountId);

    gameData->StoreTopicCatalogue(rpc->TopicClient().getAllTopicInfo(TopicClient::Void()));
    gameData->marketExtension = rpc->MarketClient().Probe();
    gameData->live->Reset(gameData->accountInfo->id());
    gameData->live->Attach(gameData->marketExtension ? &rpc->LiveStream() : nullptr);
    if (gameData->marketExtension)
        rpc->StartLiveStream();
    return true;
}
