/*
 * Tests using these helpers control time by hand: the frame clock moves only when a pump steps it,
 * and the event loop runs between steps so that queued calls, sockets and timers can deliver. The
 * event recorder and the HTTP host both work on the pumping thread. A test that blocks that thread
 * without running the event loop gets no HTTP reply, so waiting is done through the pumps.
 */
#pragma once

// Shared by the framework I/O tests: a frame pump, a temporary asset tree, an event recorder
// and a small HTTP host on loopback whose replies each test scripts.

#include "engine/FrameClock.h"
#include "framework/EventComponent.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace iotest {

// Steps the frame clock and runs the event loop until `done` or the time limit.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000, float frameSeconds = 1.0f / 60)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the first step, so one that already holds costs no frame.
    while (!done()) {
        // The limit is real time, while frameSeconds is simulated: a step of 0.1 advances the
        // clock by that much but waits only about a millisecond. A timeout returns false for the
        // caller to assert on.
        if (timer.elapsed() > timeoutMs)
            return false;
        engine::FrameClock::Instance()->StepForTest(frameSeconds);
        QTest::qWait(1);
    }
    return true;
}

// Gives other threads only about a millisecond per frame. Use PumpUntil when the result depends on
// work of unknown length.
inline void PumpFrames(int frames, float frameSeconds = 1.0f / 60)
{
    for (int i = 0; i < frames; ++i) {
        engine::FrameClock::Instance()->StepForTest(frameSeconds);
        QTest::qWait(1);
    }
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Ends the whole run, because a test working on a file that was never written would fail in
    // misleading ways.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("can not write %s", qPrintable(path));
    file.write(bytes);
}

// An unreadable file and an empty one both give an empty array.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps a copy of every event of type T that reaches the bus.
template <class T> class Recorder
{
  public:
    explicit Recorder(fw::EventComponent& events) : m_Events(events)
    {
        m_Token = events.Subscribe(T::EventId, [this](QObject*, const fw::GameEventArgs& args) {
            // The bus passes the base type. The cast relies on events under T::EventId really
            // being of type T.
            received.push_back(static_cast<const T&>(args));
        });
    }
    // The handler holds this, so it must be gone before the recorder is. The event component has
    // to outlive the recorder.
    ~Recorder() { m_Events.Unsubscribe(T::EventId, m_Token); }
    // A copy would share the token and unsubscribe it a second time, while the handler still
    // pointed at the first object.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<T> received;

  private:
    fw::EventComponent& m_Events;
    int m_Token = 0;
};

// HTTP/1.1 host, one reply per connection. A path without a route answers 404; a route may
// hang (never answer) or produce its body per request, e.g. corrupt only the first attempt.
class HttpHost
{
  public:
    struct Route
    {
        int status = 200;
        // Gets 0 for the first request to the path, 1 for the second. It must be set unless hang
        // is true, since calling an empty std::function throws.
        std::function<QByteArray(int requestNumber)> body;
        bool hang = false;
    };

    explicit HttpHost(const QString& address = QStringLiteral("127.0.0.1"))
    {
        // Port 0 lets the system pick a free one, so parallel runs don't collide. BaseUri reads
        // the chosen port back.
        if (!m_Server.listen(QHostAddress(address), 0))
            qFatal("can not listen on %s", qPrintable(address));
        QObject::connect(&m_Server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_Server.nextPendingConnection())
                Serve(socket);
        });
    }

    QString BaseUri() const
    {
        return QStringLiteral("http://%1:%2").arg(m_Server.serverAddress().toString()).arg(m_Server.serverPort());
    }

    void Set(const QString& path, int status, const QByteArray& body)
    {
        m_Routes[path] = Route{status, [body](int) { return body; }, false};
    }
    void Set(const QString& path, Route route) { m_Routes[path] = std::move(route); }
    void Hang(const QString& path) { m_Routes[path] = Route{200, nullptr, true}; }
    // Serves every file below `dir` at `prefix` + its relative path.
    void ServeFolder(const QString& prefix, const QString& dir)
    {
        const QDir root(dir);
        for (const QFileInfo& info : root.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
            // The content is read now, so later changes to the file are not served. With prefix
            // "/v1", a file a/b.txt ends up at "/v1/a/b.txt".
            Set(prefix + QLatin1Char('/') + info.fileName(), 200, ReadFile(info.filePath()));
        }
        for (const QFileInfo& info : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            ServeFolder(prefix + QLatin1Char('/') + info.fileName(), info.filePath());
    }

    // A path that was never asked for gives 0 and is not added to the table.
    int Requests(const QString& path) const { return m_Requests.value(path); }

  private:
    void Serve(QTcpSocket* socket)
    {
        // Shared with the handler below, so it lives as long as that connection and collects a
        // request that arrives in pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            // "GET /a%20b HTTP/1.1" gives "/a b", so routes are registered with decoded paths. A
            // query string stays part of the path.
            const QString path = requestLine.size() > 1 ? QUrl::fromPercentEncoding(requestLine[1]) : QString();
            // Counted before the route is looked up, so hanging and unknown paths are included in
            // Requests.
            const int number = m_Requests[path]++;
            const auto route = m_Routes.constFind(path);
            // The socket stays open without a reply until the client gives up, and the disconnect
            // then deletes it.
            if (route != m_Routes.constEnd() && route->hang)
                return;
            const int status = route == m_Routes.constEnd() ? 404 : route->status;
            const QByteArray body = route == m_Routes.constEnd() ? QByteArray("not found") : route->body(number);
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
            reply += "Content-Type: application/octet-stream\r\n";
            reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n";
            reply += body;
            socket->write(reply);
            // Closes only after the pending bytes are written, so the reply is not cut short.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_Server;
    QHash<QString, Route> m_Routes;
    QHash<QString, int> m_Requests;
};

} // namespace iotest
