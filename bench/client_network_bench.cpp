// The main taps of the real client against zishi-server --demo over a phone's network: a delay proxy
// of our own (DelayProxy.h) between them holds every byte for half a round trip each way, at 0, 150,
// 300 and 600 ms round trip. For each tap it prints the gRPC calls the client opened, the longest the
// main thread kept a 10 ms ping of the automation endpoint waiting (the endpoint lives on the main
// thread, so this is the longest frame gap a player could see) and the time from the tap to the first
// frame swapped with the tap's screen filled. Last, a server that stops answering (stopped, its
// sockets still accepting): the frames must go on and the tap end at one deadline.
//
// Targets at every round trip: the longest gap at most 50 ms; a tap filled within one round trip and
// 50 ms (session start and the inbox: two). Prints medians over --reps taps (default 3); exits 1 when
// a target is missed. --rtts=0,300 and --taps=inbox,stalled limit what runs; --screens=DIR saves
// pictures of the word page while its calls are out and once filled; --log prints the
// client's log after each tap; --cold-start starts the client anew before each session start instead
// of dropping its connection (the main form then loads from nothing, which no round trip explains).
//
// Runs whatever client ZISHI_BIN_DIR holds (by default this build's), so a build from before can be
// measured beside this one with the same program.
#include "DelayProxy.h"
#include "main.grpc.pb.h"
#include "support/LiveGame.h"
#include "support/TestHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <arpa/inet.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace svc = com::brindlecove::grpc::service;
using Clock = std::chrono::steady_clock;

const QString Main = LiveGame::Forms + "MainForm(Clone)/";
const QString Home = Main + "Content/MainHomeTab/";
const QString Social = Main + "Content/MainSocialTab/";
const QString Login = LiveGame::Forms + "LoginForm(Clone)/";
const QString Detail = LiveGame::Forms + "StockDetailForm(Clone)/";
const QString Inbox = LiveGame::Forms + "InformationForm(Clone)/Window/";

// A second connection to the automation endpoint that asks a trivial question every 10 ms and notes
// how long each answer took: the main thread answers it between frames.
class Ping
{
  public:
    bool Start(const QString& host, quint16 port)
    {
        Stop();
        m_Stop = false;
        m_Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
        if (::connect(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return false;
        int one = 1;
        ::setsockopt(m_Socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_Thread = std::thread([this] { Run(); });
        return true;
    }
    ~Ping() { Stop(); }
    void Stop()
    {
        m_Stop = true;
        if (m_Socket >= 0)
            ::shutdown(m_Socket, SHUT_RDWR);
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Socket >= 0)
            ::close(m_Socket);
        m_Socket = -1;
        m_Waiting = false;
    }
    // The next ping saves the window to `file` instead: a picture of the screen while the other
    // connection waits for its action. Its wait then counts as a ping's, so no measured tap takes one.
    void Shoot(const QString& file)
    {
        std::lock_guard lock(m_Mutex);
        m_Shot = QJsonDocument(QJsonObject{{"cmd", "screenshot"}, {"file", file}}).toJson(QJsonDocument::Compact);
    }
    // The longest wait of a ping that was waiting at any moment between `from` and `to`.
    double LongestWaitMs(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard lock(m_Mutex);
        double longest = 0;
        for (const Sample& s : m_Samples)
            if (s.sent <= to && s.answered >= from)
                longest = std::max(longest, std::chrono::duration<double, std::milli>(s.answered - s.sent).count());
        // A ping still unanswered counts up to now.
        if (m_Waiting.load() && m_SentAt <= to)
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - m_SentAt).count());
        return longest;
    }

  private:
    struct Sample
    {
        Clock::time_point sent, answered;
    };
    void Run()
    {
        int id = 0;
        std::string buffer;
        while (!m_Stop) {
            std::string line = R"({"id":)" + std::to_string(++id) + R"(,"cmd":"exists","path":"Framework"})" + "\n";
            {
                std::lock_guard lock(m_Mutex);
                if (!m_Shot.empty())
                    line = std::exchange(m_Shot, std::string()) + "\n";
            }
            m_SentAt = Clock::now();
            m_Waiting = true;
            if (::send(m_Socket, line.data(), line.size(), 0) != ssize_t(line.size()))
                return;
            char chunk[512];
            while (buffer.find('\n') == std::string::npos) {
                const ssize_t got = ::recv(m_Socket, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return;
                buffer.append(chunk, size_t(got));
            }
            buffer.erase(0, buffer.find('\n') + 1);
            const Clock::time_point answered = Clock::now();
            m_Waiting = false;
            {
                std::lock_guard lock(m_Mutex);
                m_Samples.push_back({m_SentAt, answered});
            }
            std::this_thread::sleep_until(m_SentAt + std::chrono::milliseconds(10));
        }
    }

    int m_Socket = -1;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Waiting{false};
    Clock::time_point m_SentAt;
    std::mutex m_Mutex;
    std::vector<Sample> m_Samples;
    std::string m_Shot;
};

// Another player, signed in over the sign-in API and a gRPC channel of its own, straight to the server.
struct Helper
{
    bool SignIn(LiveGame& game, const std::string& phone)
    {
        httplib::Client api(game.Host().toStdString(), 9899);
        const auto sent = api.Get("/api/smsRequest?phone=" + phone);
        if (!sent || sent->body != "0")
            return false;
        if (!LiveGame::Poll([&] { return !game.SmsCode(QString::fromStdString(phone)).isEmpty(); }, 5000))
            return false;
        const auto token =
            api.Get("/api/login?phone=" + phone + "&code=" + game.SmsCode(QString::fromStdString(phone)).toStdString());
        if (!token || token->body == "1")
            return false;
        auto channel = grpc::CreateChannel(game.Host().toStdString() + ":9898", grpc::InsecureChannelCredentials());
        account = svc::Account::NewStub(channel);
        topic = svc::Topic::NewStub(channel);
        grpc::ClientContext context;
        svc::Token request;
        request.set_token(token->body);
        svc::Code code;
        return account->auth(&context, request, &code).ok() && code.code() == 0;
    }
    bool Give(int to, int64_t amount)
    {
        grpc::ClientContext context;
        svc::GiveMoneyInfo gift;
        gift.set_id(to);
        gift.set_amount(amount);
        svc::Code code;
        return account->giveMoney(&context, gift, &code).ok() && code.code() == 0;
    }
    std::unique_ptr<svc::Account::Stub> account;
    std::unique_ptr<svc::Topic::Stub> topic;
};

struct Word
{
    int id = 0;
    QString name;
};

// A word on the listed board, as any player sees it.
Word ListedWord(Helper& helper)
{
    grpc::ClientContext context;
    svc::BoardPager request;
    request.set_board(4);
    request.set_topic(-1);
    request.mutable_pager()->set_size(5);
    svc::StockBriefPage page;
    if (!helper.topic->getTopicStock(&context, request, &page).ok() || page.content().empty())
        return {};
    return {page.content(0).id(), QString::fromStdString(page.content(0).name())};
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Result
{
    std::vector<double> filled, gaps, calls;
    bool failed = false;
};

// One tap: how to get ready for it, the tap itself, the node its filled screen shows (with its text,
// when given), and the way back.
struct Tap
{
    const char* name;
    int roundTrips; // within this many round trips and 50 ms the screen must be filled
    std::function<bool(LiveGame&)> before;
    std::function<bool(LiveGame&)> tap;
    QString shows;
    QString text;
    std::function<bool(LiveGame&)> after;
};

bool Ready(LiveGame& game, const QString& path)
{
    return game.WaitShown(path, 15000) && game.Ok({{"cmd", "wait"}, {"path", path}, {"visible", true}, {"timeoutMs", 15000}});
}
// A form fading in takes no tap until it is opaque.
void Fade()
{
    QThread::msleep(450);
}

} // namespace

int main(int argc, char** argv)
{
    int reps = 3;
    std::vector<int> rtts = {0, 150, 300, 600};
    QStringList only;
    QString screens;
    bool printLog = false, coldStart = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log") == 0)
            printLog = true;
        if (std::strcmp(argv[i], "--cold-start") == 0)
            coldStart = true;
        if (std::strncmp(argv[i], "--reps=", 7) == 0)
            reps = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--rtts=", 7) == 0) {
            rtts.clear();
            for (const QString& ms : QString::fromLatin1(argv[i] + 7).split(','))
                rtts.push_back(ms.toInt());
        }
        if (std::strncmp(argv[i], "--screens=", 10) == 0)
            screens = QString::fromLocal8Bit(argv[i] + 10);
        if (std::strncmp(argv[i], "--taps=", 7) == 0)
            only = QString::fromLatin1(argv[i] + 7).split(',');
    }
    const auto wanted = [&only](const char* name) {
        return only.isEmpty() || std::any_of(only.begin(), only.end(), [name](const QString& part) {
                   return QString::fromLatin1(name).startsWith(part);
               });
    };
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ZISHI_BIN_DIR"))
        qputenv("ZISHI_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    if (!qEnvironmentVariableIsSet("ZISHI_SOURCE_DIR"))
        qputenv("ZISHI_SOURCE_DIR", ZISHI_SOURCE_DIR);
    const int deadlineMs = qEnvironmentVariableIntValue("ZISHI_CALL_TIMEOUT_MS") > 0
                               ? qEnvironmentVariableIntValue("ZISHI_CALL_TIMEOUT_MS")
                               : 10000;

    LiveGame game;
    QString error;
    if (!game.StartServer(true, &error, {"--sms-resend-interval", "0s"})) {
        std::fprintf(stderr, "client_network_bench: %s\n", error.toUtf8().constData());
        return 1;
    }
    // The proxy takes the same last number on the next block of loopback.
    const QString proxyHost = QString(game.Host()).replace(QStringLiteral("127.0.0."), QStringLiteral("127.0.1."));
    DelayProxy proxy(proxyHost, game.Host(), {9898, 9899, 8898, 8899});
    if (!proxy.Start(&error)) {
        std::fprintf(stderr, "client_network_bench: %s\n", error.toUtf8().constData());
        return 1;
    }
    game.clientServer = proxyHost;
    if (!game.StartClient(&error) || !game.SignIn("13900005001", &error)) {
        std::fprintf(stderr, "client_network_bench: %s\n", error.toUtf8().constData());
        return 1;
    }
    Ping ping;
    if (!Ready(game, Home + "Section1/Name") || !ping.Start(game.Host(), game.AutomationPort())) {
        std::fprintf(stderr, "client_network_bench: no home tab or no second automation connection\n");
        return 1;
    }
    const QString myName = game.Text(Home + "Section1/Name");
    const int me = game.Text(Home + "Section1/Id").toInt();

    // Nineteen messages in the inbox: gifts from two other players.
    Helper givers[2];
    if (!givers[0].SignIn(game, "13900005002") || !givers[1].SignIn(game, "13900005003")) {
        std::fprintf(stderr, "client_network_bench: the givers could not sign in\n");
        return 1;
    }
    for (int i = 0; i < 19; ++i)
        if (!givers[i % 2].Give(me, 100'000)) {
            std::fprintf(stderr, "client_network_bench: gift %d to %d refused\n", i, me);
            return 1;
        }
    const Word word = ListedWord(givers[0]);
    if (word.id == 0) {
        std::fprintf(stderr, "client_network_bench: no listed word\n");
        return 1;
    }
    QThread::msleep(2500); // past the sign-in's toast

    const auto onTab = [](const char* tab, QString shown) {
        return [tab, shown](LiveGame& game) {
            return Ready(game, Main + "Bottom/" + tab) && game.Click(Main + "Bottom/" + tab) && Ready(game, shown);
        };
    };
    const auto click = [](QString path) { return [path](LiveGame& game) { return game.Click(path); }; };
    const auto nothing = [](LiveGame&) { return true; };
    std::vector<Tap> taps = {
        {"session start", 2,
         [&](LiveGame& game) {
             if (coldStart) {
                 // The game started afresh on the device, its session's token kept: the login screen.
                 const QString device = game.ClientData();
                 game.StopClient();
                 QString why;
                 return game.StartClient(&why, device) && Ready(game, Login + "Buttons/StartButton") &&
                        ping.Start(game.Host(), game.AutomationPort());
             }
             // On the home tab, which the main form shows again after a start, the phone's network goes:
             // the channel fails and the game is back on the login screen, the session's token kept.
             if (!Ready(game, Main + "Bottom/1") || !game.Click(Main + "Bottom/1") || !Ready(game, Home + "Growth"))
                 return false;
             proxy.DropConnections(DelayProxy::GamePort);
             return Ready(game, Login + "Buttons/StartButton");
         },
         click(Login + "Buttons/StartButton"), Home + "Growth", {}, nothing},
        {"home tab", 1, onTab("2", Main + "Content/MainMarketTab/Section1/Board"), click(Main + "Bottom/1"),
         Home + "Section1/Name", myName, nothing},
        {"social tab", 1, onTab("1", Home + "Section1/Name"), click(Main + "Bottom/4"), Social + "Me/Name", myName,
         nothing},
        {"word page", 1, nothing,
         [&](LiveGame& game) { return game.Ok({{"cmd", "open"}, {"form", "StockDetailForm"}, {"value", word.id}}); },
         Detail + "Scroll/Content/Header/Name", word.name,
         [](LiveGame& game) {
             Fade();
             return game.Click(Detail + "Top/1") && LiveGame::Poll([&] { return !game.Shown(Detail + "Top/1"); }, 5000);
         }},
        {"inbox", 2, onTab("4", Social + "Header/MessageButton"), click(Social + "Header/MessageButton"),
         Inbox + "Scroll/List/MessageItem(Clone)", {},
         [](LiveGame& game) {
             Fade();
             return game.Click(Inbox + "CloseButton") &&
                    LiveGame::Poll([&] { return !game.Shown(Inbox + "CloseButton"); }, 5000);
         }},
    };

    int status = 0;
    std::printf("%-14s %6s %6s %12s %14s %9s  (medians of %d taps; targets: gap <= 50 ms, filled <= n x rtt + 50 ms)\n",
                "tap", "rtt ms", "calls", "gui gap ms", "filled ms", "target", reps);
    for (const int rtt : rtts) {
        for (const Tap& tap : taps) {
            if (!wanted(tap.name))
                continue;
            Result result;
            for (int rep = 0; rep < reps && !result.failed; ++rep) {
                proxy.SetRoundTripMs(0);
                if (!tap.before(game)) {
                    std::fprintf(stderr, "client_network_bench: %s: can not get ready\n%s\n", tap.name,
                                 game.Log(30).toUtf8().constData());
                    result.failed = true;
                    break;
                }
                Fade();
                proxy.SetRoundTripMs(rtt);
                const int callsBefore = proxy.GrpcCalls();
                const Clock::time_point start = Clock::now();
                const bool tapped = tap.tap(game);
                QJsonObject wait{{"cmd", "wait"}, {"path", tap.shows}, {"visible", true}, {"frame", true},
                                 {"timeoutMs", 30000}};
                if (!tap.text.isEmpty())
                    wait.insert("text", tap.text);
                const bool filled = tapped && game.Ok(wait);
                const Clock::time_point end = Clock::now();
                if (!filled) {
                    std::fprintf(stderr, "client_network_bench: %s at %d ms: never filled\n%s\n", tap.name, rtt,
                                 game.Log(30).toUtf8().constData());
                    result.failed = true;
                    break;
                }
                QThread::msleep(std::max(100, rtt)); // late calls of the tap still count as its own
                result.calls.push_back(proxy.GrpcCalls() - callsBefore);
                result.filled.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                result.gaps.push_back(ping.LongestWaitMs(start, end));
                if (printLog)
                    std::fprintf(stderr, "== %s at %d ms, rep %d\n%s\n", tap.name, rtt, rep,
                                 game.Log(40).toUtf8().constData());
                proxy.SetRoundTripMs(0);
                if (!tap.after(game)) {
                    std::fprintf(stderr, "client_network_bench: %s: can not get back\n", tap.name);
                    result.failed = true;
                }
            }
            if (result.failed) {
                status = 1;
                continue;
            }
            const double limit = tap.roundTrips * rtt + 50.0;
            const double gap = Median(result.gaps), filled = Median(result.filled);
            const bool met = gap <= 50 && filled <= limit;
            std::printf("%-14s %6d %6.0f %12.1f %14.1f %9s\n", tap.name, rtt, Median(result.calls), gap, filled,
                        met ? "met" : "MISSED");

            std::fflush(stdout);
            if (!met)
                status = 1;
        }
    }

    // --screens=DIR: the word page over a 600 ms round trip, once while its calls are out (the busy
    // mark along the top, the page not yet filled) and once filled.
    if (!screens.isEmpty()) {
        QDir().mkpath(screens);
        const QDir dir(screens);
        proxy.SetRoundTripMs(600);
        std::thread shooter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
            ping.Shoot(dir.absoluteFilePath("word-page-busy-mark-at-600ms-round-trip.png"));
        });
        const bool opened = game.Ok({{"cmd", "open"}, {"form", "StockDetailForm"}, {"value", word.id}});
        shooter.join();
        const bool filled = opened && game.Ok({{"cmd", "wait"},
                                               {"path", Detail + "Scroll/Content/Header/Name"},
                                               {"visible", true},
                                               {"frame", true},
                                               {"text", word.name},
                                               {"timeoutMs", 30000}});
        Fade();
        if (!filled || !game.Ok({{"cmd", "screenshot"},
                                 {"file", dir.absoluteFilePath("word-page-filled-at-600ms-round-trip.png")}})) {
            std::fprintf(stderr, "client_network_bench: no pictures of the word page\n");
            status = 1;
        }
        proxy.SetRoundTripMs(0);
        game.Click(Detail + "Top/1");
        LiveGame::Poll([&] { return !game.Shown(Detail + "Top/1"); }, 5000);
    }

    // The server stops answering: stopped, its sockets still take the bytes. One tap, then it goes on.
    proxy.SetRoundTripMs(150);
    for (const auto& [name, before, control] :
         {std::tuple{"stalled home", onTab("2", Main + "Content/MainMarketTab/Section1/Board"), Main + "Bottom/1"},
          std::tuple{"stalled social", onTab("1", Home + "Section1/Name"), Main + "Bottom/4"}}) {
        if (!wanted(name))
            continue;
        proxy.SetRoundTripMs(0);
        if (!before(game)) {
            std::fprintf(stderr, "client_network_bench: %s: can not get ready\n", name);
            status = 1;
            break;
        }
        Fade();
        proxy.SetRoundTripMs(150);
        game.PauseServer(true);
        const Clock::time_point start = Clock::now();
        const QJsonObject reply = game.Call({{"cmd", "click"}, {"path", control}, {"timeoutMs", 3 * deadlineMs}});
        const Clock::time_point end = Clock::now();
        game.PauseServer(false);
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        const double gap = ping.LongestWaitMs(start, end);
        const bool met = reply.value("ok").toBool() && gap <= 50 && ms <= deadlineMs + 500;
        std::printf("%-14s %6d %6s %12.1f %14.1f %9s  (tap to its end; one deadline is %d ms)\n", name, 150, "-", gap,
                    ms, met ? "met" : "MISSED", deadlineMs);
        std::fflush(stdout);
        if (!met)
            status = 1;
        QThread::msleep(2500); // past the toast
        // The second stall in a row gives the connection up: back on the login screen, start again.
        if (game.WaitShown(Login + "Buttons/StartButton", 3000)) {
            proxy.SetRoundTripMs(0);
            game.Click(Login + "Buttons/StartButton");
            Ready(game, Home + "Section1/Name");
        }
    }
    game.StopClient();
    game.StopServer();
    return status;
}
