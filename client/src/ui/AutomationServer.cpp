/*
 * Serves newline-delimited JSON requests over a loopback TCP socket and drives the Qt Quick scene
 * with them. Listen validates the endpoint, OnConnection hooks up the sockets, and OnReadyRead
 * cuts the input into lines, passes each object to Handle and sends the result through Reply.
 * Handle answers at once except for a wait that finds nothing yet: it then marks the socket busy
 * and returns an empty object, and a polling timer replies later and restarts the reading. That
 * per-socket busy property keeps replies in request order.
 */
#include "ui/AutomationServer.h"

#include "core/GameEntry.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "framework/ProcedureComponent.h"
#include "ui/UIExtension.h"
#include "ui/UIFormId.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

constexpr int WaitPollMs = 20;
constexpr int DefaultWaitMs = 5000;
// 1048576 bytes, the most an unfinished line may leave in the buffer before OnReadyRead drops the
// connection.
constexpr qsizetype MaxLineBytes = 1 << 20;

QJsonObject Error(const QJsonValue& id, const QString& message)
{
    // The caller's id is echoed so the client can match the failure to its request; it is null
    // when the line could not be read as an object.
    return QJsonObject{{"id", id}, {"ok", false}, {"error", message}};
}

QString CurrentProcedureName()
{
    const fw::ProcedureBase* procedure = GameEntry::Procedure ? GameEntry::Procedure->CurrentProcedure() : nullptr;
    if (!procedure)
        return {};
    // The pointer is dereferenced so that typeid describes the object and not the pointer type.
    const char* mangled = typeid(*procedure).name();
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. If demangling
    // fails, the mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

// Opacity is not inherited as a property value, so the whole parent chain is walked: an opaque
// item under a parent at opacity 0 counts as hidden. A null item, or one outside a window, is not
// shown. Being covered by another item or scrolled out of view is not considered.
bool IsShown(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    return item && item->window();
}

} // namespace

// Nothing is accepted until Listen succeeds. The server is a child of this object and is destroyed
// with it.
AutomationServer::AutomationServer(QQuickWindow* window, QObject* parent)
    : QObject(parent), m_Window(window), m_Server(new QTcpServer(this))
{
    connect(m_Server, &QTcpServer::newConnection, this, &AutomationServer::OnConnection);
}

AutomationServer::~AutomationServer() = default;

bool AutomationServer::ParseEndpoint(const QString& endpoint, QHostAddress& address, quint16& port, QString& error)
{
    // The last colon is the separator because an IPv6 host has colons of its own: "[::1]:7000"
    // splits into "[::1]" and "7000", and the brackets are stripped below. An index of 0 means an
    // empty host and -1 no colon at all; both are refused.
    const int colon = endpoint.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        error = QStringLiteral("Automation endpoint '%1' must be HOST:PORT.").arg(endpoint);
        return false;
    }
    QString host = endpoint.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool portOk = false;
    const uint value = endpoint.mid(colon + 1).toUInt(&portOk);
    // The range is checked before the narrowing cast, which would otherwise turn 70000 into 4464.
    if (!portOk || value > 65535) {
        error = QStringLiteral("Automation endpoint '%1' has an invalid port.").arg(endpoint);
        return false;
    }
    QHostAddress parsed;
    // Handled by hand because setAddress accepts only numeric addresses and does no name lookup;
    // it maps to the IPv4 loopback.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        parsed = QHostAddress(QHostAddress::LocalHost);
    else if (!parsed.setAddress(host)) {
        error = QStringLiteral("Automation endpoint '%1' needs a numeric loopback address.").arg(endpoint);
        return false;
    }
    if (!parsed.isLoopback()) {
        error = QStringLiteral("Automation endpoint refused: '%1' is not a loopback address.").arg(host);
        return false;
    }
    // The outputs are written only once all checks have passed, so a refused endpoint leaves the
    // caller's values untouched.
    address = parsed;
    port = quint16(value);
    return true;
}

bool AutomationServer::Listen(const QString& endpoint, QString* error)
{
    QHostAddress address;
    quint16 port = 0;
    QString why;
    if (!ParseEndpoint(endpoint, address, port, why) || !m_Server->listen(address, port)) {
        // ParseEndpoint fills in a reason whenever it fails, so an empty one means that parsing
        // worked and listen itself failed.
        if (why.isEmpty())
            why = QStringLiteral("Automation endpoint '%1' can not listen: %2").arg(endpoint, m_Server->errorString());
        Log::Error(why);
        if (error)
            *error = why;
        return false;
    }
    // The port is read back from the server because a request for port 0 ends up on one picked by
    // the system.
    Log::Info(QStringLiteral("Automation endpoint listening on %1:%2")
                  .arg(m_Server->serverAddress().toString())
                  .arg(m_Server->serverPort()));
    return true;
}

quint16 AutomationServer::Port() const
{
    return m_Server->serverPort();
}

QHostAddress AutomationServer::Address() const
{
    return m_Server->serverAddress();
}

void AutomationServer::OnConnection()
{
    // One signal may stand for several queued connections, so the queue is drained.
    while (QTcpSocket* socket = m_Server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // Deletion is deferred because the disconnect can happen inside OnReadyRead, which is
        // still using the socket.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void AutomationServer::OnReadyRead(QTcpSocket* socket)
{
    // One request at a time per connection: a pending wait holds back the requests behind it.
    if (socket->property("busy").toBool())
        return;
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        if (!document.isObject()) {
            Reply(socket, Error(QJsonValue(),
                                QStringLiteral("Request is not a JSON object: %1").arg(parseError.errorString())));
            continue;
        }
        const QJsonObject reply = Handle(document.object(), socket);
        // An empty reply means a wait is now pending. Later lines stay in the socket's buffer
        // until the timer calls this method again.
        if (reply.isEmpty())
            return;
        Reply(socket, reply);
    }
    // The loop has taken out the complete lines, so what remains is the start of an unfinished
    // one.
    if (socket->bytesAvailable() > MaxLineBytes) {
        Reply(socket, Error(QJsonValue(), QStringLiteral("Request line too long.")));
        socket->disconnectFromHost();
    }
}

void AutomationServer::Reply(QTcpSocket* socket, const QJsonObject& reply)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Compact JSON contains no raw line breaks, so the newline reliably marks the end of one
    // reply.
    socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    socket->flush();
}

QQuickItem* AutomationServer::Resolve(const QString& path) const
{
    // The window is held by a QPointer, which turns null once the window is destroyed; commands
    // that need a node then report it as not found.
    if (!m_Window)
        return nullptr;
    return engine::NodePath::Find(m_Window->contentItem(), path);
}

QJsonObject AutomationServer::Handle(const QJsonObject& request, QTcpSocket* socket)
{
    const QJsonValue id = request.value("id");
    const QString cmd = request.value("cmd").toString();
    const QString path = request.value("path").toString();
    QJsonObject ok{{"id", id}, {"ok", true}};

    // The commands down to "wait" come before the common node lookup because they need no node or,
    // like "exists", treat a missing one as a valid answer.
    if (cmd == QLatin1String("exists")) {
        QQuickItem* item = Resolve(path);
        ok.insert("exists", item != nullptr);
        ok.insert("visible", item && IsShown(item));
        return ok;
    }
    if (cmd == QLatin1String("log")) {
        QJsonArray lines;
        for (const QString& line : Log::LastLines(request.value("count").toInt(50)))
            lines.append(line);
        ok.insert("lines", lines);
        return ok;
    }
    if (cmd == QLatin1String("procedure")) {
        ok.insert("procedure", m_ProcedureName ? m_ProcedureName() : CurrentProcedureName());
        return ok;
    }
    if (cmd == QLatin1String("screenshot")) {
        // "path" serves as the file name when "file" is absent.
        const QString file = request.value("file").toString(request.value("path").toString());
        if (!m_Window || file.isEmpty())
            return Error(id, QStringLiteral("screenshot needs a window and a \"file\"."));
        const QImage image = m_Window->grabWindow();
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (image.isNull() || !image.save(file))
            return Error(id, QStringLiteral("Could not save the screenshot to '%1'.").arg(file));
        ok.insert("file", QFileInfo(file).absoluteFilePath());
        ok.insert("width", image.width());
        ok.insert("height", image.height());
        return ok;
    }
    if (cmd == QLatin1String("open")) {
        // A form of the catalogue by its name, with an integer as its user data when "value" is given:
        // scripts reach a screen directly, as a list row or a button of another screen would open it.
        const QString name = request.value("form").toString();
        // Names are matched by trying the ids from 1 to 255. An empty name is skipped on each
        // round, so it can't match an id that has no name, and ends in the error below.
        for (int raw = 1; raw <= 255; ++raw) {
            if (UIFormIdName(UIFormId(raw)) != name || name.isEmpty())
                continue;
            // Only a JSON number is passed on, as an int; a quoted "5" opens the form with empty
            // user data.
            const QJsonValue value = request.value("value");
            const std::optional<int> serial = UIExtension::OpenUIForm(
                GameEntry::UI, UIFormId(raw), value.isDouble() ? std::any(value.toInt()) : std::any());
            if (!serial)
                return Error(id, QStringLiteral("Form '%1' did not open.").arg(name));
            ok.insert("serial", *serial);
            return ok;
        }
        return Error(id, QStringLiteral("No form named '%1'.").arg(name));
    }
    if (cmd == QLatin1String("wait")) {
        const int timeoutMs = request.value("timeoutMs").toInt(DefaultWaitMs);
        const bool needVisible = request.value("visible").toBool(false);
        auto found = [this, path, needVisible] {
            QQuickItem* item = Resolve(path);
            return item && (!needVisible || IsShown(item));
        };
        // A node that is already there is answered directly, without a timer or the busy state.
        if (found()) {
            ok.insert("exists", true);
            return ok;
        }
        socket->setProperty("busy", true);
        // The socket owns the timer and is also the context of the connection, so polling ends
        // when the client's socket is deleted.
        auto* timer = new QTimer(socket);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        connect(timer, &QTimer::timeout, socket,
                [this, socket, timer, clock, found, ok, id, timeoutMs, path]() mutable {
                    // The node is looked up afresh on each tick, as it may be created or destroyed
                    // in between. The lookup precedes the time check, so a node found on the last
                    // tick still counts: with a timeout of 50 ms, ticks near 20 and 40 ms keep
                    // waiting and the one near 60 ms decides.
                    const bool exists = found();
                    if (!exists && clock->elapsed() < timeoutMs)
                        return;
                    timer->stop();
                    timer->deleteLater();
                    if (exists) {
                        ok.insert("exists", true);
                        Reply(socket, ok);
                    } else {
                        Reply(socket, Error(id, QStringLiteral("Timed out waiting for '%1'.").arg(path)));
                    }
                    // Busy must be cleared before the call, or OnReadyRead would return at once.
                    // The call itself is needed because lines already buffered raise no new
                    // readyRead.
                    socket->setProperty("busy", false);
                    OnReadyRead(socket);
                });
        timer->start(WaitPollMs);
        return {};
    }

    // From here on a node is required. An unknown command with a bad path is therefore reported as
    // a missing node.
    QQuickItem* item = Resolve(path);
    if (!item)
        return Error(id, QStringLiteral("No node at '%1'.").arg(path));

    if (cmd == QLatin1String("text")) {
        const QVariant text = item->property("text");
        if (!text.isValid())
            return Error(id, QStringLiteral("Node '%1' has no text.").arg(path));
        ok.insert("text", text.toString());
        return ok;
    }
    if (cmd == QLatin1String("children")) {
        QJsonArray names;
        for (QQuickItem* child : engine::NodePath::NamedChildren(item))
            names.append(child->objectName());
        ok.insert("children", names);
        return ok;
    }
    if (cmd == QLatin1String("click")) {
        if (!IsShown(item))
            return Error(id, QStringLiteral("Node '%1' is not visible.").arg(path));
        Click(item);
        return ok;
    }
    if (cmd == QLatin1String("scroll")) {
        // A view (Flickable, ListView) to a content position, as a swipe would leave it.
        if (!item->property("contentY").isValid())
            return Error(id, QStringLiteral("Node '%1' does not scroll.").arg(path));
        // The furthest position puts the end of the content at the bottom edge: content 1000 high
        // in a view of 400 gives 600, so a y of 900 becomes 600. Content shorter than the view
        // gives 0.
        const double most = qMax(0.0, item->property("contentHeight").toDouble() - item->height());
        const double y = request.value("end").toBool() ? most : qBound(0.0, request.value("y").toDouble(), most);
        item->setProperty("contentY", y);
        ok.insert("y", y);
        return ok;
    }
    if (cmd == QLatin1String("type")) {
        if (!item->property("text").isValid())
            return Error(id, QStringLiteral("Node '%1' takes no text.").arg(path));
        Type(item, request.value("text").toString(), request.value("replace").toBool(true));
        // Read back from the item, since a validator may have rejected some of the characters.
        ok.insert("text", item->property("text").toString());
        return ok;
    }
    return Error(id, QStringLiteral("Unknown command '%1'.").arg(cmd));
}

// Aims at the item's centre. The window is used unchecked, which relies on the item having come
// from Resolve, as that returns nothing without a window.
void AutomationServer::Click(QQuickItem* item)
{
    // Through the window, so whatever lies on top (the guide overlay) gets the touch first.
    const QPointF scenePos = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF windowPos = scenePos;
    const QPointF globalPos = m_Window->mapToGlobal(windowPos.toPoint());
    const QPointingDevice* mouse = QPointingDevice::primaryPointingDevice();
    QMouseEvent press(QEvent::MouseButtonPress, windowPos, windowPos, globalPos, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, mouse);
    QCoreApplication::sendEvent(m_Window, &press);
    // The buttons argument is the state after the event, so the release passes NoButton where the
    // press passed LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, windowPos, windowPos, globalPos, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier, mouse);
    QCoreApplication::sendEvent(m_Window, &release);
}

void AutomationServer::Type(QQuickItem* item, const QString& text, bool replace)
{
    // Focus comes first, so the item is ready for the key events below.
    item->forceActiveFocus();
    if (replace)
        item->setProperty("text", QString());
    // Other items with a text property get it written directly; without replace, the new text is
    // appended to the old.
    const bool editable = item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    if (!editable) {
        item->setProperty("text", replace ? text : item->property("text").toString() + text);
        return;
    }
    // Key by key, so validators and textEdited handlers see what a player's keyboard would produce.
    for (const QChar ch : text) {
        // The key code is 0 and the character travels in the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(item, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(item, &release);
    }
}
