#pragma once

#include "ui/DialogParams.h"
#include "ui/UGuiForm.h"

#include <QList>
#include <QPointer>

#include <QQuickItem>

// The standard confirm / cancel / other dialog, one layout per mode.
class DialogForm : public UGuiForm
{
  public:
    static constexpr int ModeCount = 3;

    int DialogMode() const { return m_DialogMode; }
    bool PausedGame() const { return m_PauseGame; }

    void OnConfirmButtonClick();
    void OnCancelButtonClick();
    void OnOtherButtonClick();

    static void Register();

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(std::any userData) override;
    void OnClose(bool isShutdown, std::any userData) override;

  private:
    void SetLabels(const QList<QPointer<QQuickItem>>& texts, const QString& text);
    void RunAfterClose(DialogParams::Action& action);

    QPointer<QQuickItem> m_TitleText;
    QPointer<QQuickItem> m_MessageText;
    QList<QPointer<QQuickItem>> m_ModeObjects;
    QList<QPointer<QQuickItem>> m_ConfirmTexts;
    QList<QPointer<QQuickItem>> m_CancelTexts;
    QList<QPointer<QQuickItem>> m_OtherTexts;
    int m_DialogMode = 1;
    bool m_PauseGame = false;
    bool m_Closing = false;
    std::any m_UserData;
    DialogParams::Action m_OnClickConfirm;
    DialogParams::Action m_OnClickCancel;
    DialogParams::Action m_OnClickOther;
};
