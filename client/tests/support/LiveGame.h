#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>

// The real zishi-server (--demo or not) and the real client, on this test program's own loopback
// address, with the client driven through its automation endpoint the way a player would go. For
// end-to-end tests and the screenshots of docs/screens.
class LiveGame
{
  public:
    // Where the UI manager puts the forms of the Default group, ending with '/'.
    static inline const QString Forms = QStringLiteral("Framework/Builtin/UI/UI Form Instances/UI Group - Default/");

    LiveGame();
    ~LiveGame();

    // Starts the server (with its demo world when `demo`, and further command-line `options`), waits
    // until it answers; false with `error`.
    bool StartServer(bool demo, QString* error, const QStringList& options = {});
    // Ports of the server's game service (its sign-in API on the next one) and announcements; the
    // client is pointed at other than the defaults with HOST:PORT.
    int gamePort = 9898;
    int contentPort = 8898;
    // Starts a client on a fresh data folder, or on `dataDir` to play on as the same device. A fresh
    // folder has the tutorial marked done, so it does not cover the screens under test, unless
    // `firstRunTutorial` is set. `extraArguments` go on its command line after the usual ones.
    bool StartClient(QString* error, const QString& dataDir = {}, const QStringList& extraArguments = {});
    bool firstRunTutorial = false;
    // Where the client finds the server's ports, when not at the server itself: a proxy in between.
    QString clientServer;
    // The client's preferences file in its data folder.
    QString PreferencesFile() const;
    // The session token the signed-in client stored, for a second connection of the same player;
    // empty when it stored none.
    std::string StoredToken() const;
    // Among the toasts shown: a fill of the player's own order may be told beside its placing.
    bool Toasted(const QString& text, int timeoutMs = 5000);
    void StopClient();
    void StopServer();
    // Faults a phone meets: the server dies at once, or stays connected and never answers (stopped,
    // its sockets still accept), or comes back as a new server that knows nobody.
    void KillServer();
    void PauseServer(bool paused);
    void ForgetServerData();
    // The client as a phone's system would end it, mid-whatever.
    void KillClient();

    // One automation request; the reply object (with "ok" and, on failure, "error").
    QJsonObject Call(QJsonObject request);
    bool Ok(QJsonObject request) { return Call(std::move(request)).value("ok").toBool(); }
    bool Click(const QString& path) { return Ok({{"cmd", "click"}, {"path", path}}); }
    bool Type(const QString& path, const QString& text) { return Ok({{"cmd", "type"}, {"path", path}, {"text", text}}); }
    QString Text(const QString& path) { return Call({{"cmd", "text"}, {"path", path}}).value("text").toString(); }
    bool Shown(const QString& path) { return Call({{"cmd", "exists"}, {"path", path}}).value("visible").toBool(); }
    // Where the node is in the window, empty when it is not shown.
    QRectF Rect(const QString& path)
    {
        const QJsonObject reply = Call({{"cmd", "exists"}, {"path", path}});
        const QJsonObject rect = reply.value("rect").toObject();
        if (!reply.value("visible").toBool())
            return {};
        return {rect.value("x").toDouble(), rect.value("y").toDouble(), rect.value("width").toDouble(),
                rect.value("height").toDouble()};
    }
    // The texts of every shown node at `path` (list rows share a name), top to bottom; a click on
    // the index-th of them.
    QStringList ShownTexts(const QString& path)
    {
        return Call({{"cmd", "shown"}, {"path", path}}).value("texts").toVariant().toStringList();
    }
    bool ClickShown(const QString& path, int index) { return Ok({{"cmd", "click"}, {"path", path}, {"index", index}}); }
    QString Procedure() { return Call({{"cmd", "procedure"}}).value("procedure").toString(); }
    // Waits until the node is shown.
    bool WaitShown(const QString& path, int timeoutMs = 10000);
    // Waits for the first drawn frame that shows the node (with `text`, when given); false on timeout.
    bool WaitFrame(const QString& path, int timeoutMs = 10000, const QString& text = {});
    QString Log(int count = 400);

    // From a fresh start: closes the first announcement if it opens, signs in with `phone` through
    // the SMS stand-in and presses start; true once the main procedure runs.
    bool SignIn(const QString& phone, QString* error);
    // The last code the server sent to `phone`.
    QString SmsCode(const QString& phone) const;

    // Saves the window as <ZISHI_SCREENSHOT_DIR or a temporary folder>/<name>.png after the fades.
    bool Screenshot(const QString& name);

    static bool Poll(const std::function<bool()>& done, int timeoutMs);

    const QString& Host() const { return m_Host; }
    QString ServerData() const { return m_ServerData.path(); }
    QString ClientData() const { return m_ClientDir; }
    qint64 ClientPid() const { return m_Client.processId(); }
    // The client's automation endpoint, for a second connection beside this one's.
    quint16 AutomationPort() const { return m_AutomationPort; }
    QByteArray ClientOutput();

  private:
    QString m_Bin, m_Source, m_Host, m_Screenshots, m_ClientDir;
    QTemporaryDir m_ServerData, m_Shots;
    std::unique_ptr<QTemporaryDir> m_ClientData;
    QProcess m_Server, m_Client;
    QByteArray m_ClientOutput;
    QTcpSocket m_Socket;
    quint16 m_AutomationPort = 0;
    int m_Id = 0;
};
