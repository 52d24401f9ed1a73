/*
 * Binds an announcement card to its label and close button; the label itself holds the current
 * text, which Message() reads back.
 */
#pragma once

#include "ui/Elements.h"
#include "ui/Form.h"

#include <QString>

// Shows one announcement; opened with its text as user data.
class AnnouncementForm : public ui::Form<AnnouncementForm, QString>
{
  public:
    static constexpr UIFormId Id = UIFormId::AnnouncementForm;

    QString Message() const { return txtMessage.Text(); }

  protected:
    // Runs at each opening, so the text of an earlier announcement is replaced.
    void OnOpen(const QString& text) override { txtMessage.SetText(text); }

  private:
    void OnCloseButton() { Close(); }

    ui::Label txtMessage{this, "Card/Scroll/Message"};
    ui::Button btnClose{this, "Card/CloseButton", ZISHI_HANDLER(AnnouncementForm, OnCloseButton)};
};
