#pragma once

#include "engine/TextElement.h"
#include "ui/UGuiForm.h"

#include <QPointer>

class CommonButton;

// Shows one announcement; opened with its text (a QString) as user data.
class AnnouncementForm : public UGuiForm
{
  public:
    static void Register();

    QString Message() const { return txtMessage.Text(); }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(std::any userData) override;

  private:
    engine::TextElement txtMessage;
    QPointer<CommonButton> btnClose;
};
