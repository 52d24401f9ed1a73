/*
 * Drives the login screen's announcement check against a fake HTTP host on the announcement port.
 * A check asks for a version number, compares it with the one in the settings and, if it is
 * higher, fetches the text of that number, stores both and shows the text in a dialog. Tests set
 * the routes first and then start the host, run the check to its end, and compare requests,
 * settings and visible forms. The last tests cover the two buttons and the localized texts of the
 * sign-in forms.
 */
#include "signin_fixture.h"

#include "engine/Log.h"
#include "net/NetworkUtility.h"
#include "support/FakeHttpHost.h"

#include <QCoro/QCoroTask>
#include <QXmlStreamReader>

#include <chrono>

namespace {

const char* const VersionPath = "/Announcement/Version.txt";

class LoginFormTest : public SignInFixture
{
  protected:
    void TearDown() override
    {
        // The failure test shortens this static timeout to 300 ms; without the reset the short
        // limit would carry over to later tests in the same process.
        NetworkUtility::SetTransferTimeout(std::chrono::seconds(10));
        SignInFixture::TearDown();
    }

    bool Check() { return QCoro::waitFor(LoginForm::CheckAnnouncement()); }

    void Store(int version, const QString& content)
    {
        settings->SetInt(LoginForm::AnnouncementVersionKey, version);
        settings->SetString(LoginForm::AnnouncementContentKey, content);
        settings->Save();
    }

    // Gives an empty string when no dialog is shown, so a comparison with the expected text fails
    // instead of dereferencing null.
    QString ShownAnnouncement()
    {
        auto* form = Shown<AnnouncementForm>("AnnouncementForm");
        return form ? form->Message() : QString();
    }

    // Constructed but not started, so a test that never calls Start() runs its check without an
    // answering host.
    FakeHttpHost host{LoginForm::AnnouncementPort};
};

TEST_F(LoginFormTest, FirstRunShowsAndStoresAnnouncementZero)
{
    // The trailing newline must not spoil the number, and 0 must count as new when nothing is
    // stored.
    host.Route(VersionPath, 200, "0\n");
    host.Route("/Announcement/0.txt", 200, "欢迎来到字市！\n第二行");
    host.Start();

    EXPECT_TRUE(Check());
    const auto stored = Reloaded();
    EXPECT_EQ(stored->GetInt(LoginForm::AnnouncementVersionKey, -1), 0);
    EXPECT_EQ(stored->GetString(LoginForm::AnnouncementContentKey), "欢迎来到字市！\n第二行");
    ASSERT_TRUE(WaitFor([&] { return Shown<AnnouncementForm>("AnnouncementForm") != nullptr; }));
    EXPECT_EQ(ShownAnnouncement(), "欢迎来到字市！\n第二行");
}

TEST_F(LoginFormTest, OnlyANewerNumberFetchesTheAnnouncement)
{
    struct Case
    {
        int stored;
        const char* latest;
        bool fetched;
    };
    // Equal and lower numbers fetch nothing. The last pair shows that the comparison is signed: -3
    // is higher than -7, so /Announcement/-3.txt is requested.
    for (const Case& c : {Case{5, "5", false}, Case{6, "5", false}, Case{4, "5", true}, Case{-7, "-3", true}}) {
        SCOPED_TRACE(std::to_string(c.stored) + " vs " + c.latest);
        Store(c.stored, "old");
        // The previous round's host still runs on the port; it is stopped and its request list
        // emptied so that the counts below belong to one case.
        host.Stop();
        host.ClearRequests();
        host.Route(VersionPath, 200, c.latest);
        host.Route("/Announcement/" + std::string(c.latest) + ".txt", 200, "new");
        host.Start();

        EXPECT_EQ(Check(), c.fetched);
        EXPECT_EQ(host.Requests().size(), c.fetched ? 2u : 1u);
        EXPECT_EQ(settings->GetString(LoginForm::AnnouncementContentKey), c.fetched ? "new" : "old");
        EXPECT_EQ(settings->GetInt(LoginForm::AnnouncementVersionKey),
                  c.fetched ? QString(c.latest).toInt() : c.stored);
        if (c.fetched) {
            ASSERT_TRUE(WaitFor([&] { return Shown<AnnouncementForm>("AnnouncementForm") != nullptr; }));
            EXPECT_EQ(ShownAnnouncement(), "new");
            // Closed here, or the next fetching case would find this dialog and not its own.
            Shown<AnnouncementForm>("AnnouncementForm")->Close(true);
        }
    }
}

TEST_F(LoginFormTest, FailuresAreSilentAndStoreNothing)
{
    NetworkUtility::SetTransferTimeout(std::chrono::milliseconds(300));
    struct Case
    {
        const char* name;
        bool start;
        const char* version;
        bool hangAnnouncement;
    };
    // The route for 3.txt exists in the started cases, so reading "v3" as 3 would fetch "three"
    // and fail the test. 4294967296 is 2^32, which a 32-bit cast would turn into 0.
    const Case cases[] = {
        {"host unreachable", false, "", false},
        {"version is not a number", true, "v3", false},
        {"version beyond int32", true, "4294967296", false},
        {"announcement never arrives", true, "3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(2, "old");
        FakeHttpHost announcements{LoginForm::AnnouncementPort};
        if (c.start) {
            announcements.Route(VersionPath, 200, c.version);
            announcements.Route("/Announcement/3.txt", 200, "three");
            if (c.hangAnnouncement)
                announcements.SetBehaviour("/Announcement/3.txt", FakeHttpHost::Behaviour::Hang);
            announcements.Start();
        }
        const qsizetype toastsBefore = Toasts().size();
        EXPECT_FALSE(Check());
        const auto stored = Reloaded();
        // In the hanging case version 3 has arrived but its text has not. Storing 3 at that point
        // would make the next check see equal numbers and skip the missing text.
        EXPECT_EQ(stored->GetInt(LoginForm::AnnouncementVersionKey), 2);
        EXPECT_EQ(stored->GetString(LoginForm::AnnouncementContentKey), "old");
        EXPECT_EQ(Shown<AnnouncementForm>("AnnouncementForm"), nullptr);
        EXPECT_EQ(Toasts().size(), toastsBefore);
    }
}

TEST_F(LoginFormTest, EveryOpeningChecksAgain)
{
    host.Route(VersionPath, 200, "1");
    host.Route("/Announcement/1.txt", 200, "one");
    host.Start();
    auto* login = Open<LoginForm>(UIFormId::LoginForm);
    ASSERT_NE(login, nullptr);
    ASSERT_NE(login->PendingCheck(), nullptr);
    EXPECT_TRUE(QCoro::waitFor(*login->PendingCheck()));
    EXPECT_EQ(host.Requests().size(), 2u);

    login->Close(true);
    login = Open<LoginForm>(UIFormId::LoginForm);
    ASSERT_NE(login, nullptr);
    // The first check stored 1, so the same answer is no longer newer: one version request is
    // added and 2 becomes 3.
    EXPECT_FALSE(QCoro::waitFor(*login->PendingCheck()));
    EXPECT_EQ(host.Requests().size(), 3u) << "the second opening asks for the version again";
}

TEST_F(LoginFormTest, AnnouncementButtonShowsTheStoredTextOrNone)
{
    auto* login = Open<LoginForm>(UIFormId::LoginForm);
    ASSERT_NE(login, nullptr);
    // No host was started, so the check ends with nothing stored; waiting for it keeps it from
    // overlapping the clicks below.
    QCoro::waitFor(*login->PendingCheck());

    Click(FormNode("LoginForm", "Buttons/AnnouncementButton"));
    ASSERT_TRUE(WaitFor([&] { return Shown<AnnouncementForm>("AnnouncementForm") != nullptr; }));
    EXPECT_EQ(ShownAnnouncement(), "暂无");
    Shown<AnnouncementForm>("AnnouncementForm")->Close(true);

    Store(9, "第九号公告");
    Click(FormNode("LoginForm", "Buttons/AnnouncementButton"));
    ASSERT_TRUE(WaitFor([&] { return Shown<AnnouncementForm>("AnnouncementForm") != nullptr; }));
    EXPECT_EQ(ShownAnnouncement(), "第九号公告") << "the text is set at every opening of the reused form";
}

TEST_F(LoginFormTest, StartWithoutATokenOpensThePhoneSignIn)
{
    auto* login = Open<LoginForm>(UIFormId::LoginForm);
    ASSERT_NE(login, nullptr);
    ASSERT_FALSE(settings->HasSetting(LoginForm::TokenKey));
    Click(FormNode("LoginForm", "Buttons/StartButton"));
    EXPECT_TRUE(WaitFor([&] { return Shown<PhoneLoginForm>("PhoneLoginForm") != nullptr; }));
}

TEST_F(LoginFormTest, EachFormFindsItsElementsAndEveryTextIsInTheDictionary)
{
    QFile dictionary(qEnvironmentVariable("ZISHI_ASSETS") +
                     "/GameMain/Localization/ChineseSimplified/Dictionaries/Default.xml");
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&dictionary);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("String")) {
            const QString key = xml.attributes().value("Key").toString();
            if (!localization.HasRawString(key))
                localization.AddRawString(key, xml.attributes().value("Value").toString());
        }
    }
    // atEnd() is also true after a parse error, so the loop alone would accept a cut-off
    // dictionary.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    QList<QQuickItem*> roots;
    for (fw::UIFormLogic* form :
         {static_cast<fw::UIFormLogic*>(Open<LoginForm>(UIFormId::LoginForm)),
          static_cast<fw::UIFormLogic*>(Open<PhoneLoginForm>(UIFormId::PhoneLoginForm)),
          static_cast<fw::UIFormLogic*>(Open<AnnouncementForm>(UIFormId::AnnouncementForm, QString("x")))}) {
        ASSERT_NE(form, nullptr);
        roots << form->Item();
    }
    const QString log = Log::LastLines(100).join('\n');
    EXPECT_FALSE(log.contains("has no element")) << log.toStdString();

    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        for (const char* property : {"text", "placeholderText"}) {
            const QString text = item->property(property).toString();
            EXPECT_FALSE(text.startsWith("<NoKey>"))
                << engine::NodePath::Of(item).toStdString() << ": " << text.toStdString();
        }
        for (QQuickItem* child : engine::NodePath::Children(item))
            visit(child);
    };
    for (QQuickItem* root : roots)
        visit(root);
    // A known text has to come out here, since empty texts would also pass the search for the
    // NoKey prefix.
    QQuickItem* title = FormNode("LoginForm", "Brand/Seal/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), "字市");
}

} // namespace
