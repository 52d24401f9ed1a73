/*
 * Formats each log line once and sends it to stderr while echo is on, to the log file when one is
 * open, and to an in-memory history. The shared LogState's mutex is held for every access, so
 * lines from several threads do not mix. Lines written before OpenFile never reach the file.
 */
#include "engine/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>
#include <deque>

namespace {

constexpr std::size_t kHistory = 2000;

struct LogState
{
    QMutex mutex;
    QFile file;
    std::deque<QString> history;
    bool echo = true;
};

LogState& State()
{
    // Built on first use, so logging also works while other static objects are still being
    // constructed.
    static LogState state;
    return state;
}

const char* LevelName(Log::Level level)
{
    switch (level) {
    case Log::Level::Debug:
        return "DEBUG";
    case Log::Level::Info:
        return "INFO";
    case Log::Level::Warning:
        return "WARNING";
    case Log::Level::Error:
        return "ERROR";
    }
    return "INFO";
}

} // namespace

void Log::Write(Level level, const QString& text)
{
    const QString line = QStringLiteral("%1 [%2] %3")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                  QLatin1String(LevelName(level)), text);
    // Formatted before the lock is taken, so other threads wait only for the output itself.
    const QByteArray bytes = line.toUtf8() + '\n';
    LogState& s = State();
    QMutexLocker lock(&s.mutex);
    if (s.echo) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
    if (s.file.isOpen()) {
        s.file.write(bytes);
        // Flushed after each line, so lines already written survive a crash of the process.
        s.file.flush();
    }
    s.history.push_back(line);
    if (s.history.size() > kHistory)
        s.history.pop_front();
}

void Log::OpenFile(const QString& directory)
{
    LogState& s = State();
    QMutexLocker lock(&s.mutex);
    QDir().mkpath(directory);
    // QFile must be closed before its name is changed.
    if (s.file.isOpen())
        s.file.close();
    s.file.setFileName(QDir(directory).filePath(QStringLiteral("zishi.log")));
    s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

QString Log::FilePath()
{
    LogState& s = State();
    QMutexLocker lock(&s.mutex);
    return s.file.fileName();
}

QStringList Log::LastLines(int count)
{
    LogState& s = State();
    QMutexLocker lock(&s.mutex);
    QStringList out;
    // The count can come from outside (the automation endpoint), so a negative one means none.
    const int n = std::clamp(count, 0, static_cast<int>(s.history.size()));
    // n is at most the history's size, so the start cannot fall before the first line.
    for (auto it = s.history.end() - n; it != s.history.end(); ++it)
        out << *it;
    return out;
}

void Log::ClearHistory()
{
    LogState& s = State();
    QMutexLocker lock(&s.mutex);
    s.history.clear();
}

void Log::SetEchoToStderr(bool on)
{
    LogState& s = State();
    QMutexLocker lock(&s.mutex);
    s.echo = on;
}
