#include "signin/SessionStart.h"

#include "core/Constant.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "framework/SettingComponent.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "platform/GameAnalytics.h"
#include "platform/StoreAnalytics.h"
#include "signin/LoginForm.h"
#include "ui/ToastManagerComponent.h"

#include <memory>
#include <optional>

namespace {
std::string Target()
{
    return QStringLiteral("%1:%2").arg(Constant::Setting::ServerIp).arg(Constant::Setting::ServerGamePort).toStdString();
}
} // namespace

void SessionStart::Prepare()
{
    if (GameEntry::RpcComponent)
        GameEntry::RpcComponent->Prepare(Target());
}

QCoro::Task<bool> SessionStart::Run()
{
    RpcComponent* rpc = GameEntry::RpcComponent;
    GameDataComponent* gameData = GameEntry::GameData;
    fw::SettingComponent* settings = GameEntry::Setting;
    if (!rpc || !gameData || !settings) {
        Log::Error(QStringLiteral("The game can not start: the RPC, game data or setting component is missing."));
        co_return false;
    }

    rpc->ConnectToServer(Target());

    // The channel, not the call, carries the sign-in: the account id stays empty.
    AccountClient::Token token;
    token.set_token(settings->GetString(LoginForm::TokenKey).toStdString());
    const AccountClient::Code code = co_await rpc->AccountClient().auth(token);
    if (code.code() != Constant::Success) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->ShowLocalization(QStringLiteral("Common.LoginFailed"));
        settings->RemoveSetting(LoginForm::TokenKey);
        settings->Save();
        co_return false;
    }
    Log::Debug(QStringLiteral("login success"));

    // None of these needs another's reply; each is stored in the order the game start always had.
    auto account = rpc->AccountClient().getInfo(AccountClient::Void());
    auto topics = rpc->TopicClient().getAllTopicInfo(TopicClient::Void());
    MarketClient::HistoryRequest days;
    days.set_days(GameDataComponent::GrowthDays);
    auto history = rpc->MarketClient().assetHistory(days);
    auto positions = rpc->MarketClient().positions({});

    gameData->accountInfo = std::make_shared<AccountClient::AccountInfo>(co_await std::move(account));
    gameData->accountFresh = true;
    const QString accountId = QString::number(gameData->accountInfo->id());
    platform::GameAnalytics::Instance().SetProfileId(accountId);
    platform::StoreAnalytics::Instance().SetUser(accountId);

    gameData->StoreTopicCatalogue(co_await std::move(topics));

    // The asset line doubles as the question whether the server has the extension: any failure means
    // no, so a screen never offers what may not work.
    auto growth = std::make_shared<GameDataComponent::Growth>();
    bool extension = true;
    try {
        growth->history = co_await std::move(history);
    } catch (const RpcError&) {
        extension = false;
    }
    gameData->marketExtension = extension;
    gameData->startGrowth = nullptr;
    gameData->live->Reset(gameData->accountInfo->id());
    gameData->live->Attach(extension ? &rpc->LiveStream() : nullptr);
    if (!extension)
        co_return true;
    rpc->StartLiveStream();
    std::optional<RpcError> failed;
    try {
        growth->positions = co_await std::move(positions);
    } catch (const RpcError& error) {
        failed = error;
    }
    if (failed)
        Log::Warning(QStringLiteral("The home tab asks for its positions itself: %1").arg(QString::fromUtf8(failed->what())));
    else
        gameData->startGrowth = std::move(growth);
    co_return true;
}
