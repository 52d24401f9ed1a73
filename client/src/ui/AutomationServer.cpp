#include "ui/AutomationServer.h"

#include "core/GameEntry.h"
#include "core/HostPort.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "framework/ProcedureComponent.h"
#include "framework/UIComponent.h"
#include "ui/InputHold.h"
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
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

constexpr int WaitPollMs = 20;
constexpr int IdlePollMs = 5;
constexpr int DefaultWaitMs = 5000;
// Long enough for a call that waits for its deadline, and then some.
constexpr int DefaultActWaitMs = 30000;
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

// No screen waits on the server (input is held while one does) and no form asked for is still loading.
bool IsIdle()
{
    return !InputHold::Instance().IsHeld() && !(GameEntry::UI && GameEntry::UI->IsLoadingAny());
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

// Every node the path names, not only the first: rows of a list share one name, and a view that
// reuses its rows keeps hidden ones among them in no particular order.
void FindAll(QQuickItem* node, const QStringList& segments, qsizetype index, QList<QQuickItem*>& out)
{
    if (index >= segments.size()) {
        out.append(node);
        return;
    }
    for (QQuickItem* child : engine::NodePath::Children(node)) {
        if (child->objectName() == segments[index])
            FindAll(child, segments, index + 1, out);
        else if (child->objectName().isEmpty())
            FindAll(child, segments, index, out);
    }
}

// The shown nodes at `path`, top to bottom and left to right as the player reads them.
QList<QQuickItem*> ShownInScreenOrder(QQuickItem* root, const QString& path)
{
    QList<QQuickItem*> all, shown;
    if (root)
        FindAll(root, path.split(QLatin1Char('/'), Qt::SkipEmptyParts), 0, all);
    for (QQuickItem* item : all)
        if (IsShown(item) && !shown.contains(item))
            shown.append(item);
    std::stable_sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) {
        const QPointF pa = a->mapToScene(QPointF()), pb = b->mapToScene(QPointF());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return shown;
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
    const std::optional<HostPort> hostPort = HostPort::Parse(endpoint, &error, HostPort::ZeroPort::Allowed);
    if (!hostPort) {
        error = QStringLiteral("Automation endpoint: ") + error;
        return false;
    }
    const QString& host = hostPort->host;
    const int value = hostPort->PortOr(0);
    QHostAddress parsed;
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
    if (!m_Window)
        return nullptr;
    // A form under another keeps its nodes, hidden: a path names what the player can see first.
    if (QQuickItem* shown = engine::NodePath::FindActive(m_Window->contentItem(), path))
        return shown;
    return engine::NodePath::Find(m_Window->contentItem(), path);
}

QJsonObject AutomationServer::Handle(const QJsonObject& request, QTcpSocket* socket)
{
    const QJsonValue id = request.value("id");
    const QString cmd = request.value("cmd").toString();
    const QString path = request.value("path").toString();
    QJsonObject ok{{"id", id}, {"ok", true}};

    if (cmd == QLatin1String("exists")) {
        QQuickItem* item = Resolve(path);
        ok.insert("exists", item != nullptr);
        ok.insert("visible", item && IsShown(item));
        if (item) {
            // In window pixels, as a screenshot shows it: where a tap on it lands.
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            ok.insert(
                "rect",
                QJsonObject{{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}});
        }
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
        for (int raw = 1; raw <= 255; ++raw) {
            if (UIFormIdName(UIFormId(raw)) != name || name.isEmpty())
                continue;
            return Act(socket, request, [id, ok, name, raw, value = request.value("value")]() mutable {
                const std::optional<int> serial = UIExtension::OpenUIForm(
                    GameEntry::UI, UIFormId(raw), value.isDouble() ? std::any(value.toInt()) : std::any());
                if (!serial)
                    return Error(id, QStringLiteral("Form '%1' did not open.").arg(name));
                ok.insert("serial", *serial);
                return ok;
            });
        }
        return Error(id, QStringLiteral("No form named '%1'.").arg(name));
    }
    if (cmd == QLatin1String("wait")) {
        const int timeoutMs = request.value("timeoutMs").toInt(DefaultWaitMs);
        const bool needVisible = request.value("visible").toBool(false);
        const QJsonValue wantedText = request.value("text");
        // A screen still waiting on the server is not what it will show: the wait goes on until it is idle.
        auto found = [this, path, needVisible, wantedText] {
            QQuickItem* item = Resolve(path);
            return item && (!needVisible || IsShown(item)) &&
                   (!wantedText.isString() || item->property("text").toString() == wantedText.toString()) &&
                   IsIdle();
        };
        if (request.value("frame").toBool(false))
            return WaitForFrame(socket, id, path, found, timeoutMs);
        if (found()) {
            ok.insert("exists", true);
            return ok;
        }
        socket->setProperty("busy", true);
        auto* timer = new QTimer(socket);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        connect(timer, &QTimer::timeout, socket,
                [this, socket, timer, clock, found, ok, id, timeoutMs, path]() mutable {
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
                    socket->setProperty("busy", false);
                    OnReadyRead(socket);
                });
        timer->start(WaitPollMs);
        return {};
    }

    if (cmd == QLatin1String("idle")) {
        return Act(socket, request, [ok]() mutable { return ok; });
    }

    if (cmd == QLatin1String("shown")) {
        QJsonArray texts;
        for (QQuickItem* item : ShownInScreenOrder(m_Window ? m_Window->contentItem() : nullptr, path))
            texts.append(item->property("text").toString());
        ok.insert("count", texts.size());
        ok.insert("texts", texts);
        return ok;
    }

    // With `index`, the index-th shown node at the path in screen order (see "shown").
    QQuickItem* item = nullptr;
    if (request.contains("index")) {
        const QList<QQuickItem*> shown = ShownInScreenOrder(m_Window ? m_Window->contentItem() : nullptr, path);
        const int index = request.value("index").toInt(-1);
        if (index < 0 || index >= shown.size())
            return Error(id,
                         QStringLiteral("No shown node %1 at '%2'; %3 shown.").arg(index).arg(path).arg(shown.size()));
        item = shown[index];
    } else {
        item = Resolve(path);
    }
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
    // Acting on the screen waits, as a player does, until the screen takes input; the reply comes once
    // what the action asked of the server has come in.
    const QPointer<QQuickItem> target(item);
    const auto gone = [id, path] { return Error(id, QStringLiteral("Node '%1' went away.").arg(path)); };
    if (cmd == QLatin1String("click")) {
        return Act(socket, request, [this, target, gone, id, ok, path] {
            if (!target)
                return gone();
            if (!IsShown(target))
                return Error(id, QStringLiteral("Node '%1' is not visible.").arg(path));
            Click(target);
            return ok;
        });
    }
    if (cmd == QLatin1String("scroll")) {
        // A view (Flickable, ListView) to a content position, as a swipe would leave it.
        if (!item->property("contentY").isValid())
            return Error(id, QStringLiteral("Node '%1' does not scroll.").arg(path));
        return Act(socket, request, [target, gone, ok, request]() mutable {
            if (!target)
                return gone();
            const double most = qMax(0.0, target->property("contentHeight").toDouble() - target->height());
            const double y =
                request.value("end").toBool() ? most : qBound(0.0, request.value("y").toDouble(), most);
            target->setProperty("contentY", y);
            ok.insert("y", y);
            return ok;
        });
    }
    if (cmd == QLatin1String("type")) {
        if (!item->property("text").isValid())
            return Error(id, QStringLiteral("Node '%1' takes no text.").arg(path));
        return Act(socket, request, [this, target, gone, ok, request]() mutable {
            if (!target)
                return gone();
            Type(target, request.value("text").toString(), request.value("replace").toBool(true));
            ok.insert("text", target->property("text").toString());
            return ok;
        });
    }
    return Error(id, QStringLiteral("Unknown command '%1'.").arg(cmd));
}

QJsonObject AutomationServer::WaitForFrame(QTcpSocket* socket, const QJsonValue& id, const QString& path,
                                           const std::function<bool()>& found, int timeoutMs)
{
    if (!m_Window)
        return Error(id, QStringLiteral("No window."));
    // A frame shows what the scene held when it was synchronized, so the condition is sampled there
    // and the reply goes out once that frame has been swapped: the first frame a player would see.
    socket->setProperty("busy", true);
    auto sampled = std::make_shared<bool>(false);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
    auto* timer = new QTimer(socket);
    auto finish = [this, socket, timer, connections, id, path, clock](bool met) {
        for (const QMetaObject::Connection& connection : *connections)
            disconnect(connection);
        connections->clear();
        timer->stop();
        timer->deleteLater();
        QJsonObject reply{{"id", id}, {"ok", met}};
        if (met)
            reply.insert("exists", true);
        else
            reply = Error(id, QStringLiteral("Timed out waiting for a frame showing '%1'.").arg(path));
        reply.insert("waitedMs", double(clock->nsecsElapsed()) / 1e6);
        Reply(socket, reply);
        socket->setProperty("busy", false);
        OnReadyRead(socket);
    };
    connections->push_back(connect(
        m_Window, &QQuickWindow::beforeSynchronizing, socket, [sampled, found] { *sampled = found(); },
        Qt::DirectConnection));
    connections->push_back(connect(m_Window, &QQuickWindow::frameSwapped, socket, [sampled, finish] {
        if (*sampled)
            finish(true);
    }));
    // The screen's last call coming in changes nothing that needs a frame by itself.
    connections->push_back(connect(&InputHold::Instance(), &InputHold::Released, socket, [window = m_Window] {
        if (window)
            window->update();
    }));
    connections->push_back(connect(timer, &QTimer::timeout, socket, [finish, clock, timeoutMs, window = m_Window] {
        if (clock->elapsed() >= timeoutMs)
            finish(false);
        else if (window)
            // Nothing may be animating: ask for a frame so a change that needs none is still seen.
            window->update();
    }));
    timer->start(WaitPollMs);
    m_Window->update();
    return {};
}

QJsonObject AutomationServer::Act(QTcpSocket* socket, const QJsonObject& request, std::function<QJsonObject()> action)
{
    const int timeoutMs = request.value("timeoutMs").toInt(DefaultActWaitMs);
    if (!socket)
        return action();
    socket->setProperty("busy", true);
    struct State
    {
        QElapsedTimer clock;
        bool acted = false;
        QJsonObject reply;
    };
    auto state = std::make_shared<State>();
    state->clock.start();
    auto* timer = new QTimer(socket);
    auto finish = [this, socket, timer, state](QJsonObject reply) {
        timer->stop();
        timer->deleteLater();
        reply.insert("waitedMs", double(state->clock.nsecsElapsed()) / 1e6);
        Reply(socket, reply);
        socket->setProperty("busy", false);
        OnReadyRead(socket);
    };
    const auto step = [state, finish, action, timeoutMs, id = request.value("id")] {
        const bool late = state->clock.elapsed() >= timeoutMs;
        if (!state->acted) {
            if (!IsIdle()) {
                if (late)
                    finish(Error(id, QStringLiteral("The screen stayed busy for %1 ms.").arg(timeoutMs)));
                return false;
            }
            state->acted = true;
            state->reply = action();
            // What the action asked for is seen from the next pass of the event loop on.
            return false;
        }
        if (!state->reply.value("ok").toBool() || IsIdle()) {
            finish(state->reply);
            return true;
        }
        if (late) {
            state->reply.insert("busy", true);
            finish(state->reply);
            return true;
        }
        return false;
    };
    connect(timer, &QTimer::timeout, socket, [step] { step(); });
    timer->start(IdlePollMs);
    step();
    return {};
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
