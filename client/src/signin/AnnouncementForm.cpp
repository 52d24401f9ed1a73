/*
 * Registers the announcement form under its name, finds its label and close button at
 * initialisation, and puts the text passed as user data into the label at each opening.
 */
#include "signin/AnnouncementForm.h"

#include "framework/UIFormLogicRegistry.h"
#include "ui/CommonButton.h"

void AnnouncementForm::Register()
{
    fw::UIFormLogicRegistry::Register(QStringLiteral("AnnouncementForm"),
                                      [] { return std::make_unique<AnnouncementForm>(); });
}

void AnnouncementForm::OnInit(std::any userData)
{
    UGuiForm::OnInit(std::move(userData));
    txtMessage = engine::TextElement(Find(QStringLiteral("Card/Scroll/Message")));
    // Null when the node is missing or is no CommonButton; the form then opens without a close
    // handler.
    btnClose = qobject_cast<CommonButton*>(Find(QStringLiteral("Card/CloseButton")));
    if (btnClose)
        btnClose->AddOnClickListener([this] { Close(); });
}

void AnnouncementForm::OnOpen(std::any userData)
{
    UGuiForm::OnOpen(userData);
    // The pointer form of any_cast gives null for empty or differently typed data instead of
    // throwing, so the label is then cleared.
    const QString* text = std::any_cast<QString>(&userData);
    txtMessage.SetText(text ? *text : QString());
}
