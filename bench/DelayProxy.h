#pragma once

// A phone's network between the client and a real server: a TCP proxy of our own that holds every
// byte for half a round trip in each direction, on its own thread, for the ports it is given. It
// counts the gRPC calls the client opens (HTTP/2 HEADERS frames that open a stream, on the game
// port) and the HTTP requests on the others, and can drop every connection of a port at once, as a
// phone that loses its network does.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class DelayProxy
{
  public:
    static constexpr quint16 GamePort = 9898;

    DelayProxy(QString listenHost, QString targetHost, QList<quint16> ports)
        : m_ListenHost(std::move(listenHost)), m_TargetHost(std::move(targetHost)), m_Ports(std::move(ports))
    {
    }
    ~DelayProxy()
    {
        if (!m_Thread.isRunning())
            return;
        QMetaObject::invokeMethod(m_Worker, [this] { delete m_Worker; }, Qt::BlockingQueuedConnection);
        m_Thread.quit();
        m_Thread.wait();
    }

    bool Start(QString* error)
    {
        m_Thread.start();
        bool ok = false;
        m_Worker = new Worker(*this);
        m_Worker->moveToThread(&m_Thread);
        QMetaObject::invokeMethod(m_Worker, [&] { ok = m_Worker->Listen(error); }, Qt::BlockingQueuedConnection);
        return ok;
    }

    // Each direction holds its bytes for half of this.
    void SetRoundTripMs(int ms) { m_HalfTripMs.store(ms / 2); }
    int RoundTripMs() const { return m_HalfTripMs.load() * 2; }

    int GrpcCalls() const { return m_GrpcCalls.load(); }
    int HttpRequests() const { return m_HttpRequests.load(); }

    // Closes every connection to `port` both ways, at once.
    void DropConnections(quint16 port)
    {
        QMetaObject::invokeMethod(m_Worker, [this, port] { m_Worker->Drop(port); }, Qt::BlockingQueuedConnection);
    }

  private:
    // One direction of one connection: bytes wait for their moment, then go out in order.
    struct Lane
    {
        std::deque<std::pair<qint64, QByteArray>> waiting; // due (ns of the proxy's clock), bytes
        QTimer timer;
    };

    // Counts the streams a client opens in its HTTP/2 bytes.
    struct Http2Counter
    {
        QByteArray buffer;
        bool prefaceSeen = false;
        quint32 lastStream = 0;
        int Feed(const QByteArray& bytes)
        {
            buffer += bytes;
            int opened = 0;
            if (!prefaceSeen) {
                static const QByteArray preface("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");
                if (buffer.size() < preface.size())
                    return 0;
                buffer.remove(0, preface.size());
                prefaceSeen = true;
            }
            while (buffer.size() >= 9) {
                const auto* b = reinterpret_cast<const unsigned char*>(buffer.constData());
                const int length = (b[0] << 16) | (b[1] << 8) | b[2];
                const int type = b[3];
                const quint32 stream = ((quint32(b[5]) & 0x7F) << 24) | (quint32(b[6]) << 16) | (quint32(b[7]) << 8) | b[8];
                if (buffer.size() < 9 + length)
                    break;
                if (type == 0x1 && stream > lastStream) {
                    lastStream = stream;
                    ++opened;
                }
                buffer.remove(0, 9 + length);
            }
            return opened;
        }
    };

    class Pipe : public QObject
    {
      public:
        Pipe(DelayProxy& proxy, QTcpSocket* client, quint16 port)
            : m_Proxy(proxy), m_Port(port), m_Client(client), m_Server(new QTcpSocket(this))
        {
            m_Clock.start();
            client->setParent(this);
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_Server->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            for (Lane* lane : {&m_Up, &m_Down}) {
                lane->timer.setSingleShot(true);
                lane->timer.setTimerType(Qt::PreciseTimer);
            }
            connect(&m_Up.timer, &QTimer::timeout, this, [this] { Flush(m_Up, m_Server); });
            connect(&m_Down.timer, &QTimer::timeout, this, [this] { Flush(m_Down, m_Client); });
            connect(m_Client, &QTcpSocket::readyRead, this, [this] { Take(m_Client, m_Up, m_Server, true); });
            connect(m_Server, &QTcpSocket::readyRead, this, [this] { Take(m_Server, m_Down, m_Client, false); });
            connect(m_Server, &QTcpSocket::connected, this, [this] { Flush(m_Up, m_Server); });
            connect(m_Client, &QTcpSocket::disconnected, this, [this] { Close(); });
            connect(m_Server, &QTcpSocket::disconnected, this, [this] { Close(); });
            connect(m_Server, &QTcpSocket::errorOccurred, this, [this] { Close(); });
            m_Server->connectToHost(m_Proxy.m_TargetHost, port);
            Take(m_Client, m_Up, m_Server, true);
        }
        quint16 Port() const { return m_Port; }
        void Close()
        {
            if (m_Closed)
                return;
            m_Closed = true;
            m_Client->abort();
            m_Server->abort();
            deleteLater();
        }

      private:
        void Take(QTcpSocket* from, Lane& lane, QTcpSocket* to, bool fromClient)
        {
            const QByteArray bytes = from->readAll();
            if (bytes.isEmpty())
                return;
            if (fromClient) {
                if (m_Port == GamePort)
                    m_Proxy.m_GrpcCalls += m_Streams.Feed(bytes);
                else
                    m_Proxy.m_HttpRequests += int(bytes.count("HTTP/1.1\r\n"));
            }
            lane.waiting.emplace_back(m_Clock.nsecsElapsed() + qint64(m_Proxy.m_HalfTripMs.load()) * 1000000, bytes);
            Flush(lane, to);
        }
        void Flush(Lane& lane, QTcpSocket* to)
        {
            if (m_Closed || to->state() != QAbstractSocket::ConnectedState)
                return;
            const qint64 now = m_Clock.nsecsElapsed();
            while (!lane.waiting.empty() && lane.waiting.front().first <= now) {
                to->write(lane.waiting.front().second);
                lane.waiting.pop_front();
            }
            to->flush();
            if (!lane.waiting.empty() && !lane.timer.isActive())
                lane.timer.start(int((lane.waiting.front().first - now + 999999) / 1000000));
        }

        DelayProxy& m_Proxy;
        quint16 m_Port;
        QTcpSocket* m_Client;
        QTcpSocket* m_Server;
        QElapsedTimer m_Clock;
        Lane m_Up, m_Down;
        Http2Counter m_Streams;
        bool m_Closed = false;
    };

    class Worker : public QObject
    {
      public:
        explicit Worker(DelayProxy& proxy) : m_Proxy(proxy) {}
        bool Listen(QString* error)
        {
            for (quint16 port : m_Proxy.m_Ports) {
                auto* server = new QTcpServer(this);
                if (!server->listen(QHostAddress(m_Proxy.m_ListenHost), port)) {
                    if (error)
                        *error = QStringLiteral("the proxy can not listen on %1:%2: %3")
                                     .arg(m_Proxy.m_ListenHost)
                                     .arg(port)
                                     .arg(server->errorString());
                    return false;
                }
                connect(server, &QTcpServer::newConnection, this, [this, server, port] {
                    while (QTcpSocket* client = server->nextPendingConnection())
                        m_Pipes.push_back(new Pipe(m_Proxy, client, port));
                });
            }
            return true;
        }
        void Drop(quint16 port)
        {
            for (const QPointer<Pipe>& pipe : m_Pipes)
                if (pipe && pipe->Port() == port)
                    pipe->Close();
        }

      private:
        DelayProxy& m_Proxy;
        std::vector<QPointer<Pipe>> m_Pipes;
    };

    const QString m_ListenHost, m_TargetHost;
    const QList<quint16> m_Ports;
    std::atomic<int> m_HalfTripMs{0};
    std::atomic<int> m_GrpcCalls{0};
    std::atomic<int> m_HttpRequests{0};
    QThread m_Thread;
    Worker* m_Worker = nullptr;
};
