#include "ui/DialogForm.h"

#include "app/GameEntry.h"
#include "engine/Log.h"
#include "framework/BaseComponent.h"
#include "framework/LocalizationComponent.h"
#include "framework/UIFormLogicRegistry.h"
#include "ui/CommonButton.h"
#include "ui/Dispatch.h"

#include <memory>

namespace {

const QString ConfirmKey = QStringLiteral("Dialog.ConfirmButton");
const QString CancelKey = QStringLiteral("Dialog.CancelButton");
const QString OtherKey = QStringLiteral("Dialog.OtherButton");

QString Translate(const QString& key)
{
    return GameEntry::Localization ? GameEntry::Localization->GetString(key) : key;
}

const DialogParams* ParamsOf(const std::any& userData)
{
    if (const auto* params = std::any_cast<DialogParams>(&userData))
        return params;
    if (const auto* shared = std::any_cast<std::shared_ptr<DialogParams>>(&userData))
        return shared->get();
    return nullptr;
}

} // namespace

void DialogForm::Register()
{
    fw::UIFormLogicRegistry::Register(QStringLiteral("DialogForm"), [] { return std::make_unique<DialogForm>(); });
}

void DialogForm::OnInit(std::any userData)
{
    UGuiForm::OnInit(std::move(userData));
    m_TitleText = Find(QStringLiteral("Card/Title"));
    m_MessageText = Find(QStringLiteral("Card/Message"));
    static const char* const buttons[] = {"ConfirmButton", "CancelButton", "OtherButton"};
    for (int mode = 1; mode <= ModeCount; ++mode) {
        const QString layout = QStringLiteral("Card/Mode%1").arg(mode);
        m_ModeObjects.append(Find(layout));
        // Mode 1 has confirm only, mode 2 adds cancel, mode 3 adds the third button.
        for (int b = 0; b < mode; ++b) {
            const QString path = layout + QStringLiteral("/") + QLatin1String(buttons[b]);
            auto* button = qobject_cast<CommonButton*>(Find(path));
            QQuickItem* label = Find(path + QStringLiteral("/Label"));
            (b == 0 ? m_ConfirmTexts : b == 1 ? m_CancelTexts : m_OtherTexts).append(label);
            if (!button)
                continue;
            if (b == 0)
                button->AddOnClickListener([this] { OnConfirmButtonClick(); });
            else if (b == 1)
                button->AddOnClickListener([this] { OnCancelButtonClick(); });
            else
                button->AddOnClickListener([this] { OnOtherButtonClick(); });
        }
    }
}

void DialogForm::OnOpen(std::any userData)
{
    UGuiForm::OnOpen(userData);
    m_Closing = false;
    const DialogParams* params = ParamsOf(userData);
    if (!params) {
        Log::Warning(QStringLiteral("DialogParams is invalid."));
        return;
    }
    m_DialogMode = params->Mode;
    for (int i = 0; i < m_ModeObjects.size(); ++i)
        if (m_ModeObjects[i])
            m_ModeObjects[i]->setVisible(i + 1 == m_DialogMode);
    if (m_TitleText)
        m_TitleText->setProperty("text", params->Title);
    if (m_MessageText)
        m_MessageText->setProperty("text", params->Message);
    m_PauseGame = params->PauseGame;
    if (m_PauseGame && GameEntry::Base)
        GameEntry::Base->PauseGame();
    m_UserData = params->UserData;
    SetLabels(m_ConfirmTexts, params->ConfirmText.isEmpty() ? Translate(ConfirmKey) : params->ConfirmText);
    SetLabels(m_CancelTexts, params->CancelText.isEmpty() ? Translate(CancelKey) : params->CancelText);
    SetLabels(m_OtherTexts, params->OtherText.isEmpty() ? Translate(OtherKey) : params->OtherText);
    m_OnClickConfirm = params->OnClickConfirm;
    m_OnClickCancel = params->OnClickCancel;
    m_OnClickOther = params->OnClickOther;
}

void DialogForm::OnClose(bool isShutdown, std::any userData)
{
    if (m_PauseGame) {
        m_PauseGame = false;
        if (GameEntry::Base)
            GameEntry::Base->ResumeGame();
    }
    m_DialogMode = 1;
    if (m_TitleText)
        m_TitleText->setProperty("text", QString());
    if (m_MessageText)
        m_MessageText->setProperty("text", QString());
    m_UserData.reset();
    m_OnClickConfirm = nullptr;
    m_OnClickCancel = nullptr;
    m_OnClickOther = nullptr;
    SetLabels(m_ConfirmTexts, Translate(ConfirmKey));
    SetLabels(m_CancelTexts, Translate(CancelKey));
    SetLabels(m_OtherTexts, Translate(OtherKey));
    UGuiForm::OnClose(isShutdown, std::move(userData));
}

void DialogForm::SetLabels(const QList<QPointer<QQuickItem>>& texts, const QString& text)
{
    for (const auto& label : texts)
        if (label)
            label->setProperty("text", text);
}

void DialogForm::RunAfterClose(DialogParams::Action& action)
{
    // A second tap during the fade-out would run the action twice (a second order, a second quit).
    if (m_Closing || !Available())
        return;
    m_Closing = true;
    const DialogParams::Action run = action;
    const std::any userData = m_UserData;
    Close();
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
