// A phone at rest: the real client with nothing moving, first on the login form, then signed in on
// the home tab, against a real zishi-server. Prints the CPU time the client used, scaled to a minute,
// and how often its threads woke, from /proc. Target: signed in with nothing moving, under 0.02 CPU
// seconds a minute (a bare Qt Quick program at rest uses none); exits 1 when missed.
// usage: client_idle_bench [--seconds=N] (each measurement, default 30) [--threads] (which woke)
#include "support/LiveGame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

const QString Home = LiveGame::Forms + "MainForm(Clone)/Content/MainHomeTab/";
const QString Login = LiveGame::Forms + "LoginForm(Clone)/";

struct Usage
{
    double cpuSeconds = 0;
    long long wakeups = 0;                  // context switches of every thread
    std::map<QString, long long> byThread; // by thread name and id
};

Usage Read(qint64 pid)
{
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            usage.cpuSeconds = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QString name;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromUtf8(line.mid(5).trimmed()) + QLatin1Char('/') + task;
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
                const long long n = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
                usage.wakeups += n;
                usage.byThread[name] += n;
            }
        }
    }
    return usage;
}

bool s_Threads = false;

// CPU seconds a minute and wake-ups a second over `seconds` of rest.
std::pair<double, double> AtRest(qint64 pid, int seconds)
{
    const Usage before = Read(pid);
    QThread::sleep(seconds);
    const Usage after = Read(pid);
    if (s_Threads)
        for (const auto& [name, count] : after.byThread) {
            const auto earlier = before.byThread.find(name);
            const long long woke = count - (earlier != before.byThread.end() ? earlier->second : 0);
            if (woke > 0)
                std::printf("    %-28s %.1f wake-ups a second\n", name.toUtf8().constData(), double(woke) / seconds);
        }
    return {(after.cpuSeconds - before.cpuSeconds) * 60.0 / seconds, double(after.wakeups - before.wakeups) / seconds};
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(5, std::atoi(argv[i] + 10));
        else if (std::strcmp(argv[i], "--threads") == 0)
            s_Threads = true;
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ZISHI_BIN_DIR"))
        qputenv("ZISHI_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    if (!qEnvironmentVariableIsSet("ZISHI_SOURCE_DIR"))
        qputenv("ZISHI_SOURCE_DIR", ZISHI_SOURCE_DIR);

    LiveGame game;
    QString error;
    if (!game.StartServer(false, &error) || !game.StartClient(&error) ||
        !game.WaitShown(Login + "Buttons/StartButton", 20000)) {
        std::fprintf(stderr, "client_idle_bench: %s\n", error.toUtf8().constData());
        return 1;
    }
    // The first announcement and its fades are over by then.
    QThread::sleep(3);
    const auto [loginCpu, loginWakeups] = AtRest(game.ClientPid(), seconds);
    std::printf("login form at rest:        %.3f CPU-s a minute, %.1f wake-ups a second\n", loginCpu, loginWakeups);

    if (!game.SignIn("13900006001", &error) || !game.WaitShown(Home + "Section1/Name", 15000)) {
        std::fprintf(stderr, "client_idle_bench: %s\n", error.toUtf8().constData());
        return 1;
    }
    QThread::sleep(3); // past the sign-in's toast
    const auto [homeCpu, homeWakeups] = AtRest(game.ClientPid(), seconds);
    std::printf("signed in, home, at rest:  %.3f CPU-s a minute, %.1f wake-ups a second (limit 0.02 CPU-s)\n",
                homeCpu, homeWakeups);
    game.StopClient();
    game.StopServer();
    return homeCpu < 0.02 ? 0 : 1;
}
