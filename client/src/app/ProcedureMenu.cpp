#include "app/ProcedureMenu.h"

#include "core/GameEntry.h"
#include "app/ProcedureChangeScene.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "framework/BaseComponent.h"
#include "framework/ConfigComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/UIComponent.h"
#include "signin/SessionStart.h"
#include "ui/Dispatch.h"
#include "ui/UIExtension.h"

#include <QTimer>

QCoro::Task<> ProcedureMenu::StartGame()
{
    const bool started = co_await SessionStart::Run();
    if (!started)
        co_return;
    isStart = true;
    // A tap, not a frame, ended the wait.
    if (GameEntry::Procedure)
        GameEntry::Procedure->RequestUpdate();
}

void ProcedureMenu::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    isStart = false;
    // No account is shown until the next sign-in.
    if (GameEntry::GameData) {
        GameEntry::GameData->accountInfo = nullptr;
        GameEntry::GameData->accountFresh = false;
        GameEntry::GameData->startGrowth = nullptr;
    }
    Log::Debug(QStringLiteral("open login form"));
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::LoginForm, &owner);

    // Shutting down destroys the procedures, so not from inside one of their hooks.
    if (qEnvironmentVariableIntValue(ExitAtMenuVariable) > 0)
        QTimer::singleShot(0, [] {
            Dispatch::Run("ProcedureMenu.ExitAtMenu", [] {
                if (GameEntry::Base)
                    GameEntry::Base->Shutdown(fw::ShutdownType::Quit);
            });
        });
}

void ProcedureMenu::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    if (!isStart)
        return;
    if (GameEntry::UI)
        GameEntry::UI->CloseAllLoadedUIForms();
    // Must be set before the state change, as the next scene is handed over through the owner's
    // data.
    owner.SetData<int>(QStringLiteral("NextSceneId"),
                       GameEntry::Config ? GameEntry::Config->GetInt(QStringLiteral("Scene.Main")) : 0);
    ChangeState<ProcedureChangeScene>(owner);
}
