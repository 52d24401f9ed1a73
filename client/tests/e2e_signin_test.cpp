#include "support/TestHost.h"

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

const QString Forms = QStringLiteral("Framework/Builtin/UI/UI Form Instances/UI Group - Default/");

bool Poll(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class Automation
{
  public:
    bool Connect(const QString& host, quint16 port)
    {
        m_Socket.connectToHost(host, port);
        return m_Socket.waitForConnected(5000);
    }

    QJsonObject operator()(QJsonObject request)
    {
        request.insert("id", ++m_Id);
        m_Socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        m_Socket.waitForBytesWritten(5000);
        QElapsedTimer clock;
        clock.start();
        while (!m_Socket.canReadLine() && clock.elapsed() < 20000)
            m_Socket.waitForReadyRead(200);
        return QJsonDocument::fromJson(m_Socket.readLine()).object();
    }

    bool Shown(const QString& path) { return (*this)({{"cmd", "exists"}, {"path", path}}).value("visible").toBool(); }
    bool Ok(QJsonObject request) { return (*this)(std::move(request)).value("ok").toBool(); }

  private:
    QTcpSocket m_Socket;
    int m_Id = 0;
};

class SignInEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        bin = qEnvironmentVariable("ZISHI_BIN_DIR");
        source = qEnvironmentVariable("ZISHI_SOURCE_DIR");
        ASSERT_TRUE(QFile::exists(bin + "/zishi-server")) << "build zishi-server first";
        ASSERT_TRUE(QFile::exists(bin + "/zishi")) << "build zishi first";
        ASSERT_TRUE(serverData.isValid() && clientData.isValid() && shots.isValid());
        screenshots = qEnvironmentVariable("ZISHI_SCREENSHOT_DIR", shots.path());
        host = TestHost::QAddress();

        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(bin + "/zishi-server",
                     {"--data", serverData.path(), "--host", host, "--content", source + "/server/content"});
        ASSERT_TRUE(server.waitForStarted(5000));
        ASSERT_TRUE(Poll(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(host, 9899);
                return probe.waitForConnected(200);
            },
            10000))
            << server.readAll().toStdString();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(bin + "/zishi", {"--server", host, "--announcement-host", host, "--data", clientData.path(),
                                      "--automation", host + ":0"});
        ASSERT_TRUE(client.waitForStarted(5000));
        const QRegularExpression listening("Automation endpoint listening on [0-9.]+:(\\d+)");
        quint16 port = 0;
        ASSERT_TRUE(Poll(
            [&] {
                client.waitForReadyRead(100);
                clientOutput += client.readAll();
                const auto match = listening.match(QString::fromUtf8(clientOutput));
                port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
                return port != 0;
            },
            15000))
            << clientOutput.toStdString();
        ASSERT_TRUE(automation.Connect(host, port));
    }

    void TearDown() override
    {
        for (QProcess* process : {&client, &server}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    void Screenshot(const QString& name)
    {
        QThread::msleep(600); // past the 0.3 s fade-in
        EXPECT_TRUE(automation.Ok({{"cmd", "screenshot"}, {"file", screenshots + "/" + name + ".png"}}))
            << name.toStdString();
    }

    QString SmsCode(const QString& phone) const
    {
        QFile file(serverData.filePath("sms.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString code;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(' ');
            if (parts.size() == 3 && parts[1] == phone)
                code = parts[2];
        }
        return code;
    }

    QString bin, source, host, screenshots;
    QTemporaryDir serverData, clientData, shots;
    QProcess server, client;
    QByteArray clientOutput;
    Automation automation;
};

TEST_F(SignInEndToEnd, FromTheFirstAnnouncementToTheMainScene)
{
    const QString login = Forms + "LoginForm(Clone)/";
    const QString announcement = Forms + "AnnouncementForm(Clone)/";
    const QString phoneLogin = Forms + "PhoneLoginForm(Clone)/";

    ASSERT_TRUE(Poll([&] { return automation.Shown(login + "Buttons/StartButton"); }, 20000));

    // First run: the newest announcement opens by itself, once.
    ASSERT_TRUE(Poll([&] { return automation.Shown(announcement + "Card/CloseButton"); }, 10000));
    QFile newest(source + "/server/content/Announcement/Version.txt");
    ASSERT_TRUE(newest.open(QIODevice::ReadOnly));
    QFile text(source + "/server/content/Announcement/" + QString::fromUtf8(newest.readAll()).trimmed() + ".txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(automation({{"cmd", "text"}, {"path", announcement + "Card/Scroll/Message"}}).value("text").toString(),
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
    ASSERT_TRUE(Poll([&] { return !(code = SmsCode(phone)).isEmpty(); }, 10000));
    Screenshot("phone-login");
    bool counting = false;
    const int remaining = automation({{"cmd", "text"}, {"path", phoneLogin + "Card/CodeRow/SendButton/Label"}})
                              .value("text")
                              .toString()
                              .toInt(&counting);
    EXPECT_TRUE(counting && remaining > 50 && remaining <= 60) << "the send label counts down, at " << remaining;

    ASSERT_TRUE(automation.Ok({{"cmd", "type"}, {"path", phoneLogin + "Card/CodeRow/CodeInput"}, {"text", code}}));
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", phoneLogin + "Card/ConfirmButton"}}));
    ASSERT_TRUE(Poll([&] { return !automation.Shown(phoneLogin + "Card/ConfirmButton"); }, 10000))
        << "a successful sign-in closes the form";

    // Now the token is there: start signs the channel in and goes to the main scene.
    ASSERT_TRUE(automation.Ok({{"cmd", "click"}, {"path", login + "Buttons/StartButton"}}));
    EXPECT_TRUE(Poll(
        [&] {
            return automation({{"cmd", "procedure"}}).value("procedure").toString() == "ProcedureMain";
        },
        15000));
    const QString log =
        automation({{"cmd", "log"}, {"count", 400}}).value("lines").toVariant().toStringList().join('\n');
    EXPECT_TRUE(log.contains("login success"));
    EXPECT_FALSE(log.contains(code)) << "the SMS code never reaches the log";
}

} // namespace
