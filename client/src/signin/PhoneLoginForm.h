#pragma once

#include "engine/InputElement.h"
#include "engine/TextElement.h"
#include "ui/UGuiForm.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CommonButton;

// Signs a player in with a phone number and an SMS code and stores the session token. It does not
// start the game: the login screen's start button does, once the token is there.
class PhoneLoginForm : public UGuiForm
{
  public:
    static constexpr int MinPhoneLength = 11;
    static constexpr int MinCodeLength = 4;
    static constexpr double CountDownSeconds = 60.0;
    static inline const QString SendLabelKey = QStringLiteral("Form.PhoneLogin.Send");

    static void Register();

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
    void OnInit(std::any userData) override;
    void OnOpen(std::any userData) override;
    void OnUpdate(float elapse, float realElapse) override;

  private:
    void UpdateCountDown();

    engine::InputElement inputPhone;
    engine::InputElement inputCode;
    QPointer<CommonButton> btnSend;
    engine::TextElement txtSendButton;
    QPointer<CommonButton> btnConfirm;
    bool isCountDown = false;
    double sentTime = 0;
    // Replies may arrive after the instance is gone (shutdown); the coroutines check this first.
    std::shared_ptr<char> m_Alive = std::make_shared<char>();
};
