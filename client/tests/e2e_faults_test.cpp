#include "support/LiveGame.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// What a phone's network does to a game: the server dies, hangs or comes back as another one. The
// client must say what happened, keep nothing stale on screen and let the player go on.
namespace {

const QString Login = LiveGame::Forms + "LoginForm(Clone)/";
const QString PhoneLogin = LiveGame::Forms + "PhoneLoginForm(Clone)/";
const QString Main = LiveGame::Forms + "MainForm(Clone)/";

long ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// On the login form with a stored token: start goes straight to the main form.
bool StartAgain(LiveGame& game)
{
    return game.WaitShown(Login + "Buttons/StartButton", 10000) && game.Click(Login + "Buttons/StartButton") &&
           LiveGame::Poll([&] { return game.Procedure() == "ProcedureMain" && game.Shown(Main + "Content"); }, 15000);
}

bool OnlyTheLoginFormShows(LiveGame& game)
{
    return game.Shown(Login + "Buttons/StartButton") && !game.Shown(Main + "Content") &&
           !game.Shown(LiveGame::Forms + "CommonListForm(Clone)/Window") &&
           !game.Shown(LiveGame::Forms + "DialogForm(Clone)") && !game.Shown("GuideCanvas/GuideLayer");
}

TEST(Faults, TheServerDiesUnderTheMainFormTwentyTimes)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(false, &error)) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    ASSERT_TRUE(game.SignIn("13900002001", &error)) << error.toStdString();
    ASSERT_TRUE(game.WaitShown(Main + "Content"));

    std::vector<qint64> backToLogin;
    long residentAtSecond = 0;
    for (int cycle = 0; cycle < 20; ++cycle) {
        // Something open over the main form, as a player would have it.
        game.Click(Main + "Content/MainHomeTab/Section3/Ranking");
        game.KillServer();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(LiveGame::Poll([&] { return OnlyTheLoginFormShows(game); }, 10000))
            << "cycle " << cycle << ": still not back on a clear login screen\n"
            << game.Log(40).toStdString();
        backToLogin.push_back(clock.elapsed());
        ASSERT_TRUE(game.StartServer(false, &error)) << error.toStdString();
        ASSERT_TRUE(StartAgain(game)) << "cycle " << cycle << "\n" << game.Log(40).toStdString();
        if (cycle == 1)
            residentAtSecond = ResidentKiB(game.ClientPid());
    }
    std::sort(backToLogin.begin(), backToLogin.end());
    const qint64 median = backToLogin[backToLogin.size() / 2];
    std::printf("back on the login screen after a server death: median %lld ms, slowest %lld ms\n",
                static_cast<long long>(median), static_cast<long long>(backToLogin.back()));
    EXPECT_LE(median, 2000);
    const long residentAtEnd = ResidentKiB(game.ClientPid());
    std::printf("client resident memory: %ld KiB after the 2nd cycle, %ld KiB after the 20th\n", residentAtSecond,
                residentAtEnd);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(residentAtEnd - residentAtSecond, 20 * 1024) << "the client grows with every reconnect";
#else
    // AddressSanitizer keeps freed memory in quarantine, so resident size grows by design there;
    // leaks are its own report at the client's exit.
    (void)residentAtEnd;
#endif
}

TEST(Faults, AServerThatNeverAnswersEndsTheCallAtItsDeadlineWithAToast)
{
    // A short deadline keeps the test short; the shipped one is a setting.
    qputenv("ZISHI_CALL_TIMEOUT_MS", "1500");
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(false, &error)) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    qunsetenv("ZISHI_CALL_TIMEOUT_MS");
    ASSERT_TRUE(game.SignIn("13900002002", &error)) << error.toStdString();
    ASSERT_TRUE(game.WaitShown(Main + "Content/MainHomeTab/Section3/Ranking"));

    // Stopped, its sockets still accept and hold the connection: nothing ever answers.
    game.PauseServer(true);
    // While the tap's call waits the screen stays alive, under the busy mark; the click answers before
    // the call is over.
    const QJsonObject waiting =
        game.Call({{"cmd", "click"}, {"path", Main + "Content/MainHomeTab/Section3/Ranking"}, {"timeoutMs", 700}});
    EXPECT_TRUE(waiting.value("busy").toBool()) << QJsonDocument(waiting).toJson().toStdString();
    EXPECT_TRUE(game.Shown("BusyMark"));
    EXPECT_TRUE(LiveGame::Poll([&] { return game.Text("Toast/ToastLine(Clone)/Text") == "网络连接失败！"; }, 8000))
        << game.Log(30).toStdString() << "\n"
        << QJsonDocument(game.Call({{"cmd", "children"}, {"path", "Toast"}})).toJson().toStdString();
    EXPECT_FALSE(game.Shown("BusyMark")) << "the mark goes with the call";
    game.PauseServer(false);

    // The next tap works: the ranking (by period, on this server) opens with its rows.
    const QString list = LiveGame::Forms + "RankingForm(Clone)/Window/";
    game.Click(list + "CloseButton");
    ASSERT_TRUE(LiveGame::Poll([&] { return !game.Shown(list + "CloseButton"); }, 5000));
    ASSERT_TRUE(game.WaitShown(Main + "Content/MainHomeTab/Section3/Ranking", 5000)) << game.Log(20).toStdString();
    const QJsonObject reply = game.Call({{"cmd", "click"}, {"path", Main + "Content/MainHomeTab/Section3/Ranking"}});
    ASSERT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_TRUE(game.WaitShown(list + "Scroll View/Viewport/List/CommonListItem(Clone)", 8000))
        << game.Log(30).toStdString();
}

TEST(Faults, AReplacedServerRefusesTheStoredTokenAndThePhoneFormAppears)
{
    LiveGame game;
    QString error;
    ASSERT_TRUE(game.StartServer(false, &error)) << error.toStdString();
    ASSERT_TRUE(game.StartClient(&error)) << error.toStdString();
    ASSERT_TRUE(game.SignIn("13900002003", &error)) << error.toStdString();

    game.KillServer();
    game.ForgetServerData();
    ASSERT_TRUE(game.StartServer(false, &error)) << error.toStdString();
    ASSERT_TRUE(game.WaitShown(Login + "Buttons/StartButton", 10000));
    // The refusal is said and the token dropped; the login form stays, and start now asks for the phone.
    ASSERT_TRUE(game.Click(Login + "Buttons/StartButton"));
    EXPECT_TRUE(LiveGame::Poll([&] { return !game.Text("Toast/ToastLine(Clone)/Text").isEmpty(); }, 10000));
    EXPECT_NE(game.Procedure(), "ProcedureMain");
    ASSERT_TRUE(game.Click(Login + "Buttons/StartButton"));
    EXPECT_TRUE(game.WaitShown(PhoneLogin + "Card/ConfirmButton", 10000)) << game.Log(30).toStdString();

    // The refused token is gone for good: a restarted client asks for the phone at once too.
    const QString device = game.ClientData();
    game.StopClient();
    ASSERT_TRUE(game.StartClient(&error, device)) << error.toStdString();
    ASSERT_TRUE(game.WaitShown(Login + "Buttons/StartButton", 15000));
    ASSERT_TRUE(game.Click(Login + "Buttons/StartButton"));
    EXPECT_TRUE(game.WaitShown(PhoneLogin + "Card/ConfirmButton", 10000));
}

} // namespace
