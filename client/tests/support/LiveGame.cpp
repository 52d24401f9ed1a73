#include "support/LiveGame.h"

#include <csignal>
#include <sys/types.h>

#include "support/TestHost.h"

#include "framework/SettingComponent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

LiveGame::LiveGame()
    : m_Bin(qEnvironmentVariable("ZISHI_BIN_DIR")), m_Source(qEnvironmentVariable("ZISHI_SOURCE_DIR")),
      m_Host(TestHost::QAddress())
{
    m_Screenshots = qEnvironmentVariable("ZISHI_SCREENSHOT_DIR", m_Shots.path());
    // With the error stream merged in, readAll() gives the full output, which the failure messages
    // quote and the search for the automation port reads.
    m_Server.setProcessChannelMode(QProcess::MergedChannels);
    m_Client.setProcessChannelMode(QProcess::MergedChannels);
}

LiveGame::~LiveGame()
{
    StopClient();
    StopServer();
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0.
// Time spent inside it counts, so a slow condition can overrun the limit. The sleep handles no Qt
// events, so a condition that needs process or socket data must fetch it itself, as StartClient()
// does with waitForReadyRead().
bool LiveGame::Poll(const std::function<bool()>& done, int timeoutMs)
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

bool LiveGame::StartServer(bool demo, QString* error, const QStringList& options)
{
    if (!QFile::exists(m_Bin + "/zishi-server")) {
        *error = "build zishi-server first (ZISHI_BIN_DIR is " + m_Bin + ")";
        return false;
    }
    QStringList args = {"--data",     m_ServerData.path(),           "--host",         m_Host,
                        "--content",  m_Source + "/server/content",  "--grpc-port",    QString::number(gamePort),
                        "--api-port", QString::number(gamePort + 1), "--content-port", QString::number(contentPort)};
    if (demo)
        args.prepend("--demo");
    args << options;
    m_Server.start(m_Bin + "/zishi-server", args);
    if (!m_Server.waitForStarted(5000)) {
        *error = "zishi-server did not start";
        return false;
    }
    const bool up = Poll(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(m_Host, quint16(gamePort));
            if (!probe.waitForConnected(200))
                return false;
            QTcpSocket api;
            api.connectToHost(m_Host, quint16(gamePort + 1));
            return api.waitForConnected(200);
        },
        20000);
    if (!up)
        *error = "zishi-server does not answer: " + QString::fromUtf8(m_Server.readAll());
    return up;
}

bool LiveGame::StartClient(QString* error, const QString& dataDir, const QStringList& extraArguments)
{
    if (dataDir.isEmpty()) {
        m_ClientData = std::make_unique<QTemporaryDir>();
        m_ClientDir = m_ClientData->path();
    } else {
        m_ClientDir = dataDir;
    }
    // A device that never ran has seen the tutorial, unless the test is about the tutorial.
    if (!firstRunTutorial && !QFileInfo::exists(PreferencesFile())) {
        QDir().mkpath(QFileInfo(PreferencesFile()).path());
        fw::SettingComponent preferences(PreferencesFile());
        preferences.SetInt(QStringLiteral("GuideKeyV0.2"), 1);
        preferences.Save();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    // The demo object store's key pair, as ./x run hands it over.
    QFile credentials(m_ServerData.filePath("oss-credentials"));
    if (credentials.open(QIODevice::ReadOnly))
        for (const QByteArray& line : credentials.readAll().split('\n'))
            if (const int eq = line.indexOf('='); eq > 0)
                env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).remove('"'));
    const QString server = clientServer.isEmpty() ? m_Host : clientServer;
    env.insert("ZISHI_OSS_ENDPOINT", "http://" + server + ":8899");
    m_Client.setProcessEnvironment(env);
    m_ClientOutput.clear();
    const auto address = [&server](int port, int standard) {
        return port == standard ? server : server + ':' + QString::number(port);
    };
    m_Client.start(m_Bin + "/zishi",
                   QStringList{"--server", address(gamePort, 9898), "--announcement-host", address(contentPort, 8898),
                               "--data", m_ClientDir, "--automation", m_Host + ":0"} +
                       extraArguments);
    if (!m_Client.waitForStarted(5000)) {
        *error = "zishi did not start";
        return false;
    }
    const QRegularExpression listening("Automation endpoint listening on [0-9.]+:(\\d+)");
    quint16 port = 0;
    const bool found = Poll(
        [&] {
            m_Client.waitForReadyRead(100);
            m_ClientOutput += m_Client.readAll();
            const auto match = listening.match(QString::fromUtf8(m_ClientOutput));
            port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
            return port != 0;
        },
        15000);
    if (!found) {
        *error = "no automation endpoint: " + QString::fromUtf8(m_ClientOutput);
        return false;
    }
    m_AutomationPort = port;
    m_Socket.abort();
    m_Socket.connectToHost(m_Host, port);
    if (!m_Socket.waitForConnected(5000)) {
        *error = "the automation endpoint does not accept";
        return false;
    }
    return true;
}

QString LiveGame::PreferencesFile() const
{
    // The client puts its data location in the folder and names it after the organisation and the app.
    return QDir(m_ClientDir).filePath(QStringLiteral("zishi/zishi/preferences.ini"));
}

std::string LiveGame::StoredToken() const
{
    return fw::SettingComponent(PreferencesFile()).GetString("token").toStdString();
}

bool LiveGame::Toasted(const QString& text, int timeoutMs)
{
    return Poll([&] { return ShownTexts(QStringLiteral("Toast/ToastLine(Clone)/Text")).contains(text); }, timeoutMs);
}

void LiveGame::StopClient()
{
    m_Socket.abort();
    if (m_Client.state() == QProcess::NotRunning)
        return;
    // Asks the client to end and kills it only if it is still running after 5 seconds.
    m_Client.terminate();
    if (!m_Client.waitForFinished(5000)) {
        m_Client.kill();
        m_Client.waitForFinished(2000);
    }
}

void LiveGame::StopServer()
{
    if (m_Server.state() == QProcess::NotRunning)
        return;
    m_Server.terminate();
    if (!m_Server.waitForFinished(5000)) {
        m_Server.kill();
        m_Server.waitForFinished(2000);
    }
}

void LiveGame::KillServer()
{
    if (m_Server.state() == QProcess::NotRunning)
        return;
    // Gives the server no chance to shut down in order. Its data folder stays, so the next
    // StartServer() continues from what was on disk.
    m_Server.kill();
    m_Server.waitForFinished(5000);
}

void LiveGame::PauseServer(bool paused)
{
    // A stopped process keeps its connections open but answers nothing until it is continued. The
    // state check matters: processId() is 0 when nothing runs, and kill() with 0 would signal the
    // test's own process group. A paused server does not act on terminate(), so StopServer() would
    // wait its 5 seconds and then kill it.
    if (m_Server.state() != QProcess::NotRunning)
        ::kill(pid_t(m_Server.processId()), paused ? SIGSTOP : SIGCONT);
}

void LiveGame::ForgetServerData()
{
    // Empties the folder but keeps it, as its path is used again by the next start. The SMS log
    // and the stored credentials go too.
    QDir data(m_ServerData.path());
    for (const QString& entry : data.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFileInfo info(data.filePath(entry));
        // isDir() follows links, so a link to a folder is removed as a link and the contents of
        // its target are kept.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            data.remove(entry);
    }
}

void LiveGame::KillClient()
{
    m_Socket.abort();
    if (m_Client.state() == QProcess::NotRunning)
        return;
    m_Client.kill();
    m_Client.waitForFinished(5000);
}

QByteArray LiveGame::ClientOutput()
{
    m_ClientOutput += m_Client.readAll();
    return m_ClientOutput;
}

// Sends one line and takes the next line received as the answer, so calls must go one at a time. A
// lost connection or no reply within 30 seconds gives an empty object.
QJsonObject LiveGame::Call(QJsonObject request)
{
    request.insert("id", ++m_Id);
    // Compact JSON has no line breaks, so the newline marks the end of the request.
    m_Socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_Socket.waitForBytesWritten(5000);
    QElapsedTimer clock;
    clock.start();
    while (!m_Socket.canReadLine() && clock.elapsed() < 30000 && m_Socket.state() == QAbstractSocket::ConnectedState)
        m_Socket.waitForReadyRead(200);
    return QJsonDocument::fromJson(m_Socket.readLine()).object();
}

bool LiveGame::WaitShown(const QString& path, int timeoutMs)
{
    return Poll([&] { return Shown(path); }, timeoutMs);
}

bool LiveGame::WaitFrame(const QString& path, int timeoutMs, const QString& text)
{
    // Unlike WaitShown(), this sends one command and the waiting is left to the client. Call()
    // gives up after 30 seconds, so a longer timeoutMs has no effect.
    QJsonObject request{{"cmd", "wait"}, {"path", path}, {"visible", true}, {"frame", true}, {"timeoutMs", timeoutMs}};
    // A null text sets no condition, while an empty but non-null one is sent.
    if (!text.isNull())
        request.insert("text", text);
    return Ok(request);
}

QString LiveGame::Log(int count)
{
    return Call({{"cmd", "log"}, {"count", count}}).value("lines").toVariant().toStringList().join('\n');
}

QString LiveGame::SmsCode(const QString& phone) const
{
    QFile file(QDir(m_ServerData.path()).filePath("sms.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString code;
    // The log is read to its end, so the latest code for the phone wins. Lines count only if they
    // have three fields with the phone in the middle.
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ');
        if (parts.size() == 3 && parts[1] == phone)
            code = parts[2];
    }
    return code;
}

bool LiveGame::SignIn(const QString& phone, QString* error)
{
    const QString login = Forms + "LoginForm(Clone)/";
    const QString announcement = Forms + "AnnouncementForm(Clone)/";
    const QString phoneLogin = Forms + "PhoneLoginForm(Clone)/";
    auto fail = [&](const QString& why) {
        // A client that died answers no automation: its own output says why.
        *error = why + "\n" +
                 (m_Client.state() == QProcess::Running && m_Socket.state() == QAbstractSocket::ConnectedState
                      ? Log(60)
                      : QString::fromUtf8(ClientOutput().right(4000)));
        return false;
    };
    if (!WaitShown(login + "Buttons/StartButton", 20000))
        return fail("no login form");
    // The first announcement of a fresh device opens by itself, shortly after the login form.
    if (Poll([&] { return Shown(announcement + "Card/CloseButton"); }, 1500)) {
        Click(announcement + "Card/CloseButton");
        Poll([&] { return !Shown(announcement + "Card/CloseButton"); }, 5000);
    }
    Click(login + "Buttons/StartButton");
    if (Procedure() != "ProcedureMain" && WaitShown(phoneLogin + "Card/ConfirmButton", 5000)) {
        const QString before = SmsCode(phone);
        Type(phoneLogin + "Card/PhoneInput", phone);
        Click(phoneLogin + "Card/CodeRow/SendButton");
        QString code;
        if (!Poll([&] { return !(code = SmsCode(phone)).isEmpty() && code != before; }, 10000) &&
            (code = SmsCode(phone)).isEmpty())
            return fail("no SMS code for " + phone);
        Type(phoneLogin + "Card/CodeRow/CodeInput", code);
        Click(phoneLogin + "Card/ConfirmButton");
        if (!Poll([&] { return !Shown(phoneLogin + "Card/ConfirmButton"); }, 10000))
            return fail("the phone sign-in did not close");
        Click(login + "Buttons/StartButton");
    }
    if (!Poll([&] { return Procedure() == "ProcedureMain"; }, 15000))
        return fail("the main procedure did not start");
    return true;
}

bool LiveGame::Screenshot(const QString& name)
{
    QThread::msleep(600); // past the 0.3 s fade-in
    // The client is only told the file's path, so the folder is created first.
    QDir().mkpath(m_Screenshots);
    return Ok({{"cmd", "screenshot"}, {"file", QDir(m_Screenshots).filePath(name + ".png")}});
}
