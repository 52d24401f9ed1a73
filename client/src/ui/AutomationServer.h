#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QJsonObject;
#include <QQuickItem>
class QQuickWindow;
class QTcpServer;
class QTcpSocket;

// A loopback-only test endpoint: one JSON object per line in, one per line out, addressing the screen
// by node path from the window's content item. Off unless the command line asks for it.
class AutomationServer : public QObject
{
    Q_OBJECT

  public:
    explicit AutomationServer(QQuickWindow* window, QObject* parent = nullptr);
    ~AutomationServer() override;

    // Parses "127.0.0.1:PORT" (or "[::1]:PORT", "localhost:PORT"); a non-loopback host or a bad port is
    // refused with an explanation in `error`. Port 0 picks a free port.
    static bool ParseEndpoint(const QString& endpoint, QHostAddress& address, quint16& port, QString& error);
    bool Listen(const QString& endpoint, QString* error = nullptr);
    quint16 Port() const;
    QHostAddress Address() const;

    // Names the current procedure for the "procedure" command; by default the class of
    // GameEntry::Procedure's current procedure.
    void SetProcedureNameProvider(std::function<QString()> provider) { m_ProcedureName = std::move(provider); }

    // The reply to one request, or an empty object while it waits (the reply is then written later).
    QJsonObject Handle(const QJsonObject& request, QTcpSocket* socket);

  private:
    void OnConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Reply(QTcpSocket* socket, const QJsonObject& reply);
    QQuickItem* Resolve(const QString& path) const;
    void Click(QQuickItem* item);
    // Runs `action` once no screen waits on the server and no form is loading, and replies with what it
    // gave once what it started has come in (or after the request's "timeoutMs"). Empty: the reply
    // comes later.
    QJsonObject Act(QTcpSocket* socket, const QJsonObject& request, std::function<QJsonObject()> action);
    // Replies once a drawn frame showed `found` true; empty (the reply comes later) or an error.
    QJsonObject WaitForFrame(QTcpSocket* socket, const QJsonValue& id, const QString& path,
                             const std::function<bool()>& found, int timeoutMs);
    void Type(QQuickItem* item, const QString& text, bool replace);

    QPointer<QQuickWindow> m_Window;
    QTcpServer* m_Server = nullptr;
    std::function<QString()> m_ProcedureName;
};
