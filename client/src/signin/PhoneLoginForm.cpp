#include "signin/PhoneLoginForm.h"

#include "core/GameEntry.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "framework/SettingComponent.h"
#include "net/NetworkUtility.h"
#include "net/WebUtility.h"
#include "signin/LoginForm.h"
#include "ui/Loc.h"
#include "ui/ToastManagerComponent.h"

#include <cmath>
#include <exception>

namespace {

const QString BadPhoneText = QStringLiteral("手机号格式不正确！");
const QString SentText = QStringLiteral("发送成功！");
const QString NetworkFailedText = QStringLiteral("网络连接失败！");
const QString NoCodeText = QStringLiteral("请输入验证码！");
const QString WrongCodeText = QStringLiteral("验证码错误！");
const QString SignedInText = QStringLiteral("登录成功！");

void Toast(const QString& text)
{
    // Without a toast component the message is dropped and the sign-in goes on.
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->Show(text);
}

std::function<double()>& TimeSource()
{
    static std::function<double()> source;
    return source;
}

double Now()
{
    // An empty std::function tests false, which is how SetTimeSource with an empty function brings
    // back the frame clock.
    return TimeSource() ? TimeSource()() : engine::FrameClock::Instance()->RealTimeSinceStartup();
}

// Nothing of the query reaches the log: it carries the phone number and the code.
QCoro::Task<std::optional<NetworkUtility::Response>> AskWithStatus(QString uri)
{
    try {
        co_return co_await NetworkUtility::GetApiResponse(std::move(uri));
    } catch (const std::exception&) {
        Log::Error(QStringLiteral("The sign-in request could not be made: the server address is invalid."));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Ask(QString uri)
{
    std::optional<NetworkUtility::Response> response = co_await AskWithStatus(std::move(uri));
    if (!response)
        co_return std::nullopt;
    // The HTTP status is dropped here, so the body of an unsuccessful response is returned like
    // any other. Login needs the status and therefore calls AskWithStatus directly.
    co_return std::move(response->body);
}

} // namespace

void PhoneLoginForm::SetTimeSource(std::function<double()> now)
{
    TimeSource() = std::move(now);
}

bool PhoneLoginForm::IsPhoneAcceptable(const QString& phone)
{
    // Only the length is checked, not that the characters are digits. A character outside the
    // basic plane counts once here, where QString::size() would count two.
    return phone.toUcs4().size() >= MinPhoneLength;
}

bool PhoneLoginForm::IsCodeAcceptable(const QString& code)
{
    return code.toUcs4().size() >= MinCodeLength;
}

void PhoneLoginForm::OnOpen()
{
    inputPhone.SetText(QString());
    inputCode.SetText(QString());
    engine::FrameClock::Keep(m_Demand, isCountDown);
}

void PhoneLoginForm::OnClose(bool isShutdown, std::any userData)
{
    // A closed form gets no frames; the countdown goes on by the clock and shows at the next opening.
    m_Demand.reset();
    UGuiForm::OnClose(isShutdown, std::move(userData));
}

void PhoneLoginForm::OnUpdate(float elapse, float realElapse)
{
    UGuiForm::OnUpdate(elapse, realElapse);
    UpdateCountDown();
}

void PhoneLoginForm::UpdateCountDown()
{
    if (!isCountDown)
        return;
    const int remaining = static_cast<int>(std::ceil(sentTime + CountDownSeconds - Now()));
    if (remaining <= 0) {
        txtSendButton.SetText(Loc::Translate(SendLabelKey));
        isCountDown = false;
        m_Demand.reset();
        return;
    }
    txtSendButton.SetText(QString::number(remaining));
}

QCoro::Task<> PhoneLoginForm::Send()
{
    if (isCountDown)
        co_return;
    const QString phone = inputPhone.Text();
    if (!IsPhoneAcceptable(phone)) {
        Toast(BadPhoneText);
        co_return;
    }
    // The countdown starts before the request, so a slow or failed request can not be repeated at once.
    isCountDown = true;
    sentTime = Now();
    engine::FrameClock::Keep(m_Demand, true);

    const std::optional<QString> reply =
        co_await Ask(QStringLiteral("/smsRequest?phone=") + WebUtility::EscapeString(phone));
    if (!reply)
        Toast(NetworkFailedText);
    else if (*reply == QLatin1String("0"))
        Toast(SentText);
    else
        Toast(*reply);
}

QCoro::Task<> PhoneLoginForm::Login()
{
    const QString phone = inputPhone.Text();
    const QString code = inputCode.Text();
    if (!IsPhoneAcceptable(phone)) {
        Toast(BadPhoneText);
        co_return;
    }
    if (!IsCodeAcceptable(code)) {
        Toast(NoCodeText);
        co_return;
    }
    // Taken before the wait, so that after it the code can tell whether the form is still in the
    // same opening.
    const Opening opening = CurrentOpening();
    const std::optional<NetworkUtility::Response> response = co_await AskWithStatus(
        QStringLiteral("/login?phone=") + WebUtility::EscapeString(phone) + QStringLiteral("&code=") +
        WebUtility::EscapeString(code));
    // An error page is no token: storing it would sign the player "in" with garbage.
    if (!response || !response->Successful()) {
        Toast(NetworkFailedText);
        co_return;
    }
    const QString* reply = &response->body;
    // A successful reply of exactly "1" means a wrong code; any other successful body is taken as
    // the token.
    if (*reply == QLatin1String("1")) {
        Toast(WrongCodeText);
        co_return;
    }
    // The token is kept as sent, even when the form went away while the reply was on its way.
    if (fw::SettingComponent* settings = GameEntry::Setting) {
        settings->SetString(LoginForm::TokenKey, *reply);
        // A failed save is only logged; the player still sees the success message.
        if (!settings->Save())
            Log::Warning(QStringLiteral("The session token could not be written to the preferences file."));
    }
    Toast(SignedInText);
    // Without this test a late reply could close a form the player has since reopened.
    if (opening.IsCurrent())
        Close();
}
