#pragma once

#include "engine/FrameClock.h"
#include "ui/Elements.h"
#include "ui/Form.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

#include <functional>

// Signs a player in with a phone number and an SMS code and stores the session token. It does not
// start the game: the login screen's start button does, once the token is there.
class PhoneLoginForm : public ui::Form<PhoneLoginForm>
{
  public:
    static constexpr UIFormId Id = UIFormId::PhoneLoginForm;
    static constexpr int MinPhoneLength = 11;
    static constexpr int MinCodeLength = 4;
    static constexpr double CountDownSeconds = 60.0;
    static inline const QString SendLabelKey = QStringLiteral("Form.PhoneLogin.Send");

    // Both run on the main thread and complete after the reply was handled; the form stays usable
    // while they wait. Callers may drop the task.
    QCoro::Task<> Send();
    QCoro::Task<> Login();

    bool IsCountDown() const { return isCountDown; }
    double SentTime() const { return sentTime; }
    QString SendButtonLabel() const { return txtSendButton.Text(); }

    // Seconds since start, real time. Replaceable so the 60 seconds can be stepped through; an
    // empty function restores the frame clock's real time.
    static void SetTimeSource(std::function<double()> now);

    // Counted in characters (code points), not UTF-16 units.
    static bool IsPhoneAcceptable(const QString& phone);
    static bool IsCodeAcceptable(const QString& code);

  protected:
    void OnOpen() override;
    void OnClose(bool isShutdown, std::any userData) override;
    void OnUpdate(float elapse, float realElapse) override;

  private:
    void UpdateCountDown();
    void OnCloseButton() { Close(); }

    ui::Input inputPhone{this, "Card/PhoneInput"};
    ui::Input inputCode{this, "Card/CodeRow/CodeInput"};
    ui::Button btnSend{this, "Card/CodeRow/SendButton", ZISHI_HANDLER(PhoneLoginForm, Send)};
    ui::Label txtSendButton{this, "Card/CodeRow/SendButton/Label"};
    ui::Button btnConfirm{this, "Card/ConfirmButton", ZISHI_HANDLER(PhoneLoginForm, Login)};
    ui::Button btnClose{this, "Card/CloseButton", ZISHI_HANDLER(PhoneLoginForm, OnCloseButton)};
    bool isCountDown = false;
    double sentTime = 0;
    // Frames while the seconds count down on the button.
    std::optional<engine::FrameClock::Demand> m_Demand;
};
