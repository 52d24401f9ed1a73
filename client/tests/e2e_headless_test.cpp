#include "support/LiveGame.h"

#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A client started with --headless never shows its window, and an automation script must still be
// able to play it: taps land on what they name and forms open on them.
namespace {

TEST(HeadlessEndToEnd, AutomationTapsOpenFormsWithoutAWindowOnScreen)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(false, &error)) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error, {}, {"--headless"})) << error.toStdString();

    const QString login = LiveGame::Forms + "LoginForm(Clone)/";
    const QString announcement = LiveGame::Forms + "AnnouncementForm(Clone)/";
    const QString phoneLogin = LiveGame::Forms + "PhoneLoginForm(Clone)/";
    ASSERT_TRUE(game.WaitShown(login + "Buttons/StartButton", 20000)) << game.Log(40).toStdString();

    // A first run opens the newest announcement over the login form; closing it is a tap too.
    ASSERT_TRUE(game.WaitShown(announcement + "Card/CloseButton", 10000)) << game.Log(40).toStdString();
    ASSERT_TRUE(game.Click(announcement + "Card/CloseButton"));
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(announcement + "Card/CloseButton"); }, 5000))
        << "the close tap did not reach the announcement";

    ASSERT_TRUE(game.Click(login + "Buttons/StartButton"));
    ASSERT_TRUE(game.WaitShown(phoneLogin + "Card/ConfirmButton", 10000))
        << "the start tap did not open the phone form\n" << game.Log(40).toStdString();
    // Typing goes to the same place as taps.
    EXPECT_TRUE(game.Type(phoneLogin + "Card/PhoneInput", "13912345678"));
    EXPECT_EQ(game.Text(phoneLogin + "Card/PhoneInput"), "13912345678");

    // The picture of a window that is not on screen is still the phone's picture.
    QTemporaryDir shots;
    const QJsonObject shot = game.Call({{"cmd", "screenshot"}, {"file", shots.filePath("headless.png")}});
    ASSERT_TRUE(shot.value("ok").toBool()) << shot.value("error").toString().toStdString();
    const QImage image(shots.filePath("headless.png"));
    EXPECT_EQ(image.size(), QSize(432, 768));
    game.StopClient();
    game.StopServer();
}

} // namespace
