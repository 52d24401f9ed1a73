/*
 * Fills the dialog from its parameters, shows the layout for the mode and runs the chosen button's
 * action. The three click handlers share RunAfterClose, which starts the closing first and then
 * calls the action with the user data. OnClose undoes what OnOpen set: it resumes the game if this
 * dialog paused it, and clears texts, callbacks and user data.
 */
#include "ui/DialogForm.h"

#include "core/GameEntry.h"
#include "engine/Log.h"
#include "framework/BaseComponent.h"
#include "ui/Dispatch.h"
#include "ui/Loc.h"

namespace {

const QString ConfirmKey = QStringLiteral("Dialog.ConfirmButton");
const QString CancelKey = QStringLiteral("Dialog.CancelButton");
const QString OtherKey = QStringLiteral("Dialog.OtherButton");

QString OrDefault(const QString& text, const QString& key)
{
    return text.isEmpty() ? Loc::Translate(key) : text;
}

} // namespace

void DialogForm::OnOpen(const std::optional<DialogParams>& params)
{
    if (!params) {
        Log::Warning(QStringLiteral("DialogParams is invalid."));
        return;
    }
    m_DialogMode = params->Mode;
    // Modes count from 1 and the array from 0: mode 2 shows index 1. A mode outside 1 to 3, such
    // as the default 0, shows no layout.
    for (int i = 0; i < ModeCount; ++i)
        m_ModeObjects[i].SetVisible(i + 1 == m_DialogMode);
    m_TitleText.SetText(params->Title);
    m_MessageText.SetText(params->Message);
    m_PauseGame = params->PauseGame;
    if (m_PauseGame && GameEntry::Base)
        GameEntry::Base->PauseGame();
    m_UserData = params->UserData;
    SetLabels(OrDefault(params->ConfirmText, ConfirmKey), OrDefault(params->CancelText, CancelKey),
              OrDefault(params->OtherText, OtherKey));
    m_OnClickConfirm = params->OnClickConfirm;
    m_OnClickCancel = params->OnClickCancel;
    m_OnClickOther = params->OnClickOther;
}

void DialogForm::OnClose(bool isShutdown, std::any userData)
{
    if (m_PauseGame) {
        // Clearing the flag keeps one pause from being matched by two resumes.
        m_PauseGame = false;
        if (GameEntry::Base)
            GameEntry::Base->ResumeGame();
    }
    m_DialogMode = 1;
    m_TitleText.SetText(QString());
    m_MessageText.SetText(QString());
    m_UserData.reset();
    m_OnClickConfirm = nullptr;
    m_OnClickCancel = nullptr;
    m_OnClickOther = nullptr;
    SetLabels(Loc::Translate(ConfirmKey), Loc::Translate(CancelKey), Loc::Translate(OtherKey));
    UGuiForm::OnClose(isShutdown, std::move(userData));
}

void DialogForm::SetLabels(const QString& confirm, const QString& cancel, const QString& other)
{
    for (const ui::Button* button : {&btnConfirm1, &btnConfirm2, &btnConfirm3})
        button->SetLabel(confirm);
    for (const ui::Button* button : {&btnCancel2, &btnCancel3})
        button->SetLabel(cancel);
    btnOther3.SetLabel(other);
}

void DialogForm::RunAfterClose(const DialogParams::Action& action)
{
    // The submit guard holds a second tap back from here on: the fade-out has begun.
    const DialogParams::Action run = action;
    // Both copies must be made before Close: OnClose empties the members, and the action parameter
    // is a reference to one of them.
    const std::any userData = m_UserData;
    Close();
    // A button without a callback just closes the dialog.
    if (run)
        Dispatch::Run("DialogForm action", [&] { run(userData); });
}

void DialogForm::OnConfirmButtonClick()
{
    RunAfterClose(m_OnClickConfirm);
}

void DialogForm::OnCancelButtonClick()
{
    RunAfterClose(m_OnClickCancel);
}

void DialogForm::OnOtherButtonClick()
{
    RunAfterClose(m_OnClickOther);
}
