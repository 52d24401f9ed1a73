#pragma once

#include <QString>
#include <QStringList>

// The one log of the client: stderr and a file under the app's data directory,
// each line stamped with its time and level. Safe to call from any thread.
class Log
{
  public:
    enum class Level { Debug, Info, Warning, Error };

    static void Debug(const QString& text) { Write(Level::Debug, text); }
    static void Info(const QString& text) { Write(Level::Info, text); }
    static void Warning(const QString& text) { Write(Level::Warning, text); }
    static void Error(const QString& text) { Write(Level::Error, text); }
    static void Write(Level level, const QString& text);

    // Opens the log file in `directory` (created if missing); until then lines go to stderr only.
    static void OpenFile(const QString& directory);
    static QString FilePath();

    // The most recent lines, oldest first, for tests and the automation endpoint.
    static QStringList LastLines(int count);
    static void ClearHistory();

    static void SetEchoToStderr(bool on);
};
