#include "app/ProcedureMain.h"

#include "app/ProcedureChangeScene.h"
#include "core/GameEntry.h"
#include "framework/ConfigComponent.h"
#include "framework/ProcedureComponent.h"
#include "framework/UIComponent.h"
#include "net/RpcComponent.h"
#include "ui/UIExtension.h"

#include <QQuickItem>

void ProcedureMain::OnEnter(fw::ProcedureOwner& owner)
{
    ProcedureBase::OnEnter(owner);
    m_IsBack->store(false);
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::MainForm, &owner);

    if (m_IsFirst) {
        m_IsFirst = false;
        if (GameEntry::RpcComponent) {
            // Runs on the channel's watcher thread: it sets the flag and asks the main thread for a turn.
            auto back = [flag = m_IsBack, procedures = GameEntry::Procedure] {
                flag->store(true);
                if (procedures)
                    QMetaObject::invokeMethod(procedures, [procedures] { procedures->RequestUpdate(); },
                                              Qt::QueuedConnection);
            };
            m_ErrorToken = GameEntry::RpcComponent->OnError.Add(back);
            m_DisconnectedToken = GameEntry::RpcComponent->OnDisconnected.Add(back);
        }
    }
}

void ProcedureMain::ReturnToLogin()
{
    m_IsBack->store(true);
    if (GameEntry::Procedure)
        GameEntry::Procedure->RequestUpdate();
}

void ProcedureMain::OnUpdate(fw::ProcedureOwner& owner, float elapse, float realElapse)
{
    ProcedureBase::OnUpdate(owner, elapse, realElapse);
    if (!m_IsBack->load())
        return;
    owner.SetData<int>(QStringLiteral("NextSceneId"),
                       GameEntry::Config ? GameEntry::Config->GetInt(QStringLiteral("Scene.Menu")) : 0);
    ChangeState<ProcedureChangeScene>(owner);
}

void ProcedureMain::OnLeave(fw::ProcedureOwner& owner, bool isShutdown)
{
    // The login screen opens next; nothing the main screen opened (a list, a word, a dialog) may be
    // left over it, and neither may a tutorial that was running.
    if (!isShutdown) {
        if (GameEntry::UI) {
            GameEntry::UI->CloseAllLoadingUIForms();
            GameEntry::UI->CloseAllLoadedUIForms();
        }
        if (GameEntry::GuideObject)
            GameEntry::GuideObject->setVisible(false);
    }
    ProcedureBase::OnLeave(owner, isShutdown);
}

void ProcedureMain::OnDestroy(fw::ProcedureOwner& owner)
{
    // The channel outlives the procedure machine; its events must not reach a destroyed procedure.
    if (GameEntry::RpcComponent) {
        GameEntry::RpcComponent->OnError.Remove(m_ErrorToken);
        GameEntry::RpcComponent->OnDisconnected.Remove(m_DisconnectedToken);
    }
    ProcedureBase::OnDestroy(owner);
}
