/*
 * Walks a new player through sign-in on a live server and client, in one test whose steps each
 * depend on the screen the previous one left. The fixture only starts both sides; dismissing the
 * announcement, requesting the code and entering it happen in the test. The start button is tapped
 * twice: without a token it opens the phone form, with one it leads to the main scene. The code
 * read on the way is kept for the log check at the end.
 */
#include "support/LiveGame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

// The real server and the real client, driven through the client's automation endpoint the way a
// player would go: first announcement, phone sign-in with the code from the SMS stand-in, start.
namespace {

class SignInEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(game.StartServer(false, &error)) << error.toStdString();
        ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
        // Root for the announcement files read below. An unset variable gives an empty string, and
        // the ASSERT on opening Version.txt then stops the test.
        source = qEnvironmentVariable("ZISHI_SOURCE_DIR");
    }

    LiveGame game;
    QString source;
};

TEST_F(SignInEndToEnd, FromTheFirstAnnouncementToTheMainScene)
{
    const QString login = LiveGame::Forms + "LoginForm(Clone)/";
    const QString announcement = LiveGame::Forms + "AnnouncementForm(Clone)/";
    const QString phoneLogin = LiveGame::Forms + "PhoneLoginForm(Clone)/";
    LiveGame& automation = game;
    // A plain function pointer carries no default arguments, so each call states its timeout.
    const auto Poll = &LiveGame::Poll;
    // EXPECT inside the lambda marks a failed capture but lets the walk go on.
    const auto Screenshot = [&](const QString& name) { EXPECT_TRUE(game.Screenshot(name)) << name.toStdString(); };
    const auto SmsCode = [&](const QString& phone) { return game.SmsCode(phone); };

    ASSERT_TRUE(Poll([&] { return automation.Shown(login + "Buttons/StartButton"); }, 20000));

    // First run: the newest announcement opens by itself, once.
    ASSERT_TRUE(Poll([&] { return automation.Shown(announcement + "Card/CloseButton"); }, 10000));
    // Holds the newest announcement's file name without the extension. Trimming drops a final line
    // break: "7" plus a newline would give Announcement/7.txt.
    QFile newest(source + "/server/content/Announcement/Version.txt");
    ASSERT_TRUE(newest.open(QIODevice::ReadOnly));
    QFile text(source + "/server/content/Announcement/" + QString::fromUtf8(newest.readAll()).trimmed() + ".txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The file text is not trimmed, so the form must show it in full, including any line break at
    // the end.
    EXPECT_EQ(automation.Text(announcement + "Card/Scroll/Message"),
              QString::fromUtf8(text.readAll()));
    Screenshot("announcement");
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", announcement + "Card/CloseButton"}}));
    ASSERT_TRUE(Poll([&] { return !automation.Shown(announcement + "Card/CloseButton"); }, 5000));
    Screenshot("login");

    // No token yet: start asks for the phone.
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", login + "Buttons/StartButton"}}));
    ASSERT_TRUE(Poll([&] { return automation.Shown(phoneLogin + "Card/ConfirmButton"); }, 10000));
    const QString phone = "13912345678";
    ASSERT_TRUE(automation.Ok({{"cmd", "type"}, {"path", phoneLogin + "Card/PhoneInput"}, {"text", phone}}));
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", phoneLogin + "Card/CodeRow/SendButton"}}));
    QString code;
    // The condition also stores the result: polling stops at the first non-empty code and leaves
    // it in `code`.
    ASSERT_TRUE(Poll([&] { return !(code = SmsCode(phone)).isEmpty(); }, 10000));
    Screenshot("phone-login");
    bool counting = false;
    // A label that is not a plain number leaves `counting` false and fails the check below.
    const int remaining = automation.Text(phoneLogin + "Card/CodeRow/SendButton/Label").toInt(&counting);
    // Accepts 51 to 60, which leaves about nine seconds for the steps since the tap.
    EXPECT_TRUE(counting && remaining > 50 && remaining <= 60) << "the send label counts down, at " << remaining;

    ASSERT_TRUE(automation.Ok({{"cmd", "type"}, {"path", phoneLogin + "Card/CodeRow/CodeInput"}, {"text", code}}));
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", phoneLogin + "Card/ConfirmButton"}}));
    ASSERT_TRUE(Poll([&] { return !automation.Shown(phoneLogin + "Card/ConfirmButton"); }, 10000))
        << "a successful sign-in closes the form";

    // Now the token is there: start signs the channel in and goes to the main scene.
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", login + "Buttons/StartButton"}}));
    // EXPECT, not ASSERT, so the log is still checked when the main scene does not come up.
    EXPECT_TRUE(Poll(
        [&] {
            return automation.Procedure() == "ProcedureMain";
        },
        15000));
    const QString log = automation.Log(400);
    EXPECT_TRUE(log.contains("login success"));
    // Means something only because the poll above ensured a non-empty code: contains() is true for
    // an empty string.
    EXPECT_FALSE(log.contains(code)) << "the SMS code never reaches the log";
}

} // namespace
