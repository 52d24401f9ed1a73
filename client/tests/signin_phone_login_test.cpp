/*
 * Runs the phone sign-in form against a fake HTTP host on the API port, with a clock the tests set
 * by hand. Send() checks the phone number, requests a code and starts a countdown that blocks
 * further sends; Login() checks both inputs, and the body of a successful reply becomes the stored
 * token. Results are read from toasts, recorded requests, settings and the form's state. Because
 * the countdown ends in a frame update, a test that moves the clock must also step a frame before
 * it checks the form.
 */
#include "signin_fixture.h"

#include "engine/Log.h"
#include "support/FakeHttpHost.h"

#include <QCoro/QCoroTask>

namespace {

const char* const SmsPath = "/api/smsRequest";
const char* const LoginPath = "/api/login";

class PhoneLoginTest : public SignInFixture
{
  protected:
    void SetUp() override
    {
        SignInFixture::SetUp();
        // Reads the fixture's clock through this at every call, so assigning to now is enough to
        // move time for the form.
        PhoneLoginForm::SetTimeSource([this] { return now; });
        form = Open<PhoneLoginForm>(UIFormId::PhoneLoginForm);
        ASSERT_NE(form, nullptr);
        phone = FormNode("PhoneLoginForm", "Card/PhoneInput");
        code = FormNode("PhoneLoginForm", "Card/CodeRow/CodeInput");
        ASSERT_NE(phone, nullptr);
        ASSERT_NE(code, nullptr);
    }

    void Fill(const QString& phoneText, const QString& codeText)
    {
        phone->setProperty("text", phoneText);
        code->setProperty("text", codeText);
    }

    void Send() { QCoro::waitFor(form->Send()); }
    void Login() { QCoro::waitFor(form->Login()); }

    std::size_t RequestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& request : api.Requests())
            n += request.path == path;
        return n;
    }

    // Left unstarted by SetUp(), so tests that build a host per case can use the same port.
    FakeHttpHost api{Constant::Setting::ApiPort};
    PhoneLoginForm* form = nullptr;
    QQuickItem* phone = nullptr;
    QQuickItem* code = nullptr;
    double now = 100;
};

TEST_F(PhoneLoginTest, ValidationRefusesShortInputWithoutARequest)
{
    api.Route(SmsPath, 200, "0");
    api.Route(LoginPath, 200, "token-1");
    api.Start();
    struct Case
    {
        const char* phone;
        const char* code;
        bool login; // else send
        const char* toast;
        const char* path; // where a request goes, or null
    };
    // A phone number needs eleven characters and a code four; ten and three are refused. The
    // refused send has to precede the accepted one: the clock stands still, so the countdown from
    // the second row runs on through the later rows.
    const Case cases[] = {
        {"1380013800", "", false, "手机号格式不正确！", nullptr},
        {"13800138000", "", false, "发送成功！", SmsPath},
        {"1380013800", "1234", true, "手机号格式不正确！", nullptr},
        {"13800138000", "123", true, "请输入验证码！", nullptr},
        {"13800138000", "1234", true, "登录成功！", LoginPath},
        // Counted in characters: eleven CJK digits are eleven, whatever their UTF-8 length.
        {"一二三四五六七八九十壹", "一二三四", true, "登录成功！", LoginPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phone) + " / " + c.code);
        api.ClearRequests();
        const qsizetype before = Toasts().size();
        Fill(QString::fromUtf8(c.phone), QString::fromUtf8(c.code));
        c.login ? Login() : Send();
        const QStringList shown = Toasts();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.last(), QString::fromUtf8(c.toast));
        EXPECT_EQ(api.Requests().size(), c.path ? 1u : 0u);
        if (c.path) {
            EXPECT_EQ(api.Requests().front().path, c.path);
        }
        // Logins are left out because the countdown of the earlier send is still running.
        if (!c.login) {
            EXPECT_EQ(form->IsCountDown(), c.path != nullptr) << "only an accepted number starts the countdown";
        }
    }
}

TEST_F(PhoneLoginTest, SendShowsTheReplyAndCountsDownEvenWhenItFails)
{
    struct Case
    {
        const char* name;
        int status; // 0: no host at all
        const char* body;
        const char* toast;
    };
    // The body "0" becomes the success text, while another body is shown unchanged. The countdown
    // starts in all four cases, so a refusal or a dead host also delays the next send.
    const Case cases[] = {
        {"sent", 200, "0", "发送成功！"},
        {"refusal text is shown as sent", 200, "1", "1"},
        {"a reason in words", 200, "请60秒后再试", "请60秒后再试"},
        {"no reply", 0, "", "网络连接失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpHost host{Constant::Setting::ApiPort};
        if (c.status) {
            host.Route(SmsPath, c.status, c.body);
            host.Start();
        }
        PhoneLoginForm::SetTimeSource([this] { return now; });
        now += 1000; // every case starts after the previous countdown ran out
        Step(0.016f);
        ASSERT_FALSE(form->IsCountDown());
        Fill("13800138000", "");
        Send();
        ASSERT_FALSE(Toasts().isEmpty());
        EXPECT_EQ(Toasts().last(), QString::fromUtf8(c.toast));
        EXPECT_TRUE(form->IsCountDown());
        EXPECT_DOUBLE_EQ(form->SentTime(), now);
    }
}

TEST_F(PhoneLoginTest, CountdownLabelAndSendDuringTheCountdown)
{
    api.Route(SmsPath, 200, "0");
    api.Start();
    Fill("13800138000", "");
    Send();
    ASSERT_EQ(RequestsTo(SmsPath), 1u);
    const qsizetype toastsAfterSend = Toasts().size();

    struct Tick
    {
        double after; // seconds since the code was requested
        const char* label;
        bool counting;
    };
    // The label is the seconds left, rounded up: after 30.2 s there are 29.8 left, shown as 30,
    // and after 59.99 s it still reads 1. At exactly 60 the normal label returns.
    const Tick ticks[] = {
        {0.0, "60", true}, {0.5, "60", true},  {1.0, "59", true},           {30.2, "30", true},
        {59.0, "1", true}, {59.99, "1", true}, {60.0, "获取验证码", false},
    };
    for (const Tick& t : ticks) {
        now = 100 + t.after;
        Step(0.016f);
        EXPECT_EQ(form->SendButtonLabel(), QString::fromUtf8(t.label)) << t.after;
        EXPECT_EQ(form->IsCountDown(), t.counting) << t.after;
        if (t.counting) {
            Send();
            EXPECT_EQ(RequestsTo(SmsPath), 1u) << "a send during the countdown asks nothing";
            EXPECT_EQ(Toasts().size(), toastsAfterSend) << "and shows nothing";
        }
    }
    // The last tick left the clock at 160 with the countdown over, so this send goes out and
    // restamps the sent time.
    Send();
    EXPECT_EQ(RequestsTo(SmsPath), 2u);
    EXPECT_DOUBLE_EQ(form->SentTime(), 160);
}

TEST_F(PhoneLoginTest, ReopeningEmptiesTheInputsButKeepsTheCountdown)
{
    api.Route(SmsPath, 200, "0");
    api.Start();
    Fill("13800138000", "1234");
    Send();
    form->Close(true);
    PhoneLoginForm* again = Open<PhoneLoginForm>(UIFormId::PhoneLoginForm);
    ASSERT_NE(again, nullptr);
    phone = FormNode("PhoneLoginForm", "Card/PhoneInput");
    code = FormNode("PhoneLoginForm", "Card/CodeRow/CodeInput");
    EXPECT_EQ(phone->property("text").toString(), "");
    EXPECT_EQ(code->property("text").toString(), "");
    ASSERT_EQ(again, form) << "the closed instance is reused, and the countdown lives in it";
    EXPECT_TRUE(again->IsCountDown());
    // Still the time of the first send, so reopening neither shortens nor renews the wait.
    EXPECT_DOUBLE_EQ(again->SentTime(), 100);
    // A countdown that ran out while the form was closed ends on the first frame.
    now = 200;
    Step(0.016f);
    EXPECT_FALSE(again->IsCountDown());
}

TEST_F(PhoneLoginTest, LoginRepliesDecideTokenAndToast)
{
    struct Case
    {
        const char* name;
        bool host;
        const char* body;
        const char* toast;
        bool stored;
        int status = 200;
    };
    // Spaces, newline and non-ASCII letters must survive in the token, and an empty body still
    // creates the setting. For the 502 page the status decides; judged by its body alone it would
    // be stored as a token.
    const Case cases[] = {
        {"wrong code", true, "1", "验证码错误！", false},
        {"no reply", false, "", "网络连接失败！", false},
        {"token kept exactly as sent", true, " tok=en/+é \n", "登录成功！", true},
        {"an empty body is an empty token", true, "", "登录成功！", true},
        {"an error page is no token", true, "<html>502 Bad Gateway</html>", "网络连接失败！", false, 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful row leaves a token behind, which would make HasSetting() true for the next
        // refused one.
        settings->RemoveSetting(LoginForm::TokenKey);
        settings->Save();
        // A successful row also closes the form, so it is opened again and its inputs are looked
        // up afresh.
        if (!form->Available())
            form = Open<PhoneLoginForm>(UIFormId::PhoneLoginForm);
        ASSERT_NE(form, nullptr);
        phone = FormNode("PhoneLoginForm", "Card/PhoneInput");
        code = FormNode("PhoneLoginForm", "Card/CodeRow/CodeInput");
        FakeHttpHost host{Constant::Setting::ApiPort};
        if (c.host) {
            host.Route(LoginPath, c.status, c.body);
            host.Start();
        }
        Fill("13800138000", "1234");
        Login();
        EXPECT_EQ(Toasts().last(), QString::fromUtf8(c.toast));
        const auto reloaded = Reloaded();
        EXPECT_EQ(reloaded->HasSetting(LoginForm::TokenKey), c.stored);
        if (c.stored) {
            EXPECT_EQ(reloaded->GetString(LoginForm::TokenKey), QString::fromUtf8(c.body));
            // The form counts as available until its closing fade is over, so time beyond FadeTime
            // has to pass first.
            Step(UGuiForm::FadeTime + 0.05f, 3);
            EXPECT_FALSE(form->Available()) << "a successful sign-in closes the form";
        } else {
            EXPECT_TRUE(form->Available());
            EXPECT_EQ(phone->property("text").toString(), "13800138000") << "failures clear no input";
        }
    }
}

TEST_F(PhoneLoginTest, PhoneAndCodeReachTheHostPercentEncoded)
{
    api.Route(SmsPath, 200, "0");
    api.Route(LoginPath, 200, "t");
    api.Start();
    // With 17 and 6 characters both inputs pass the length checks. Left raw, the ampersand would
    // end the phone value and add a second code parameter, and a server may read the plus sign as
    // a space.
    Fill("+86 138&code=0000", "12 4&x");
    Send();
    Login();
    const auto requests = api.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, SmsPath);
    EXPECT_EQ(requests[0].query, "phone=%2B86%20138%26code%3D0000");
    EXPECT_EQ(requests[1].path, LoginPath);
    EXPECT_EQ(requests[1].query, "phone=%2B86%20138%26code%3D0000&code=12%204%26x");
}

TEST_F(PhoneLoginTest, NeitherTheCodeNorTheTokenReachesTheLog)
{
    // The 500 reply covers the log lines of a failing send, while the login below covers those of
    // a success.
    api.Route(SmsPath, 500, "server exploded");
    api.Route(LoginPath, 200, "secret-token-value");
    api.Start();
    Fill("13800138000", "987654");
    Send();
    Login();
    const QString log = Log::LastLines(200).join('\n');
    EXPECT_FALSE(log.contains("987654"));
    EXPECT_FALSE(log.contains("secret-token-value"));
}

TEST_F(PhoneLoginTest, ButtonsAreWiredToSendAndLogin)
{
    api.Route(SmsPath, 200, "0");
    api.Route(LoginPath, 200, "via-button");
    api.Start();
    Fill("13800138000", "1234");
    Click(FormNode("PhoneLoginForm", "Card/CodeRow/SendButton"));
    Click(FormNode("PhoneLoginForm", "Card/ConfirmButton"));
    // The replies may finish in either order, so the test waits for two toasts and then looks for
    // both texts without regard to position.
    ASSERT_TRUE(WaitFor([&] { return Toasts().size() >= 2; }));
    EXPECT_TRUE(Toasts().contains("发送成功！"));
    EXPECT_TRUE(Toasts().contains("登录成功！"));
    EXPECT_EQ(settings->GetString(LoginForm::TokenKey), "via-button");
}

} // namespace
