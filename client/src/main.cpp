/*
 * Starts the client: parses the options, builds the shell and enters Qt's event loop, whose result
 * becomes the exit code. A bad command line exits with 2 before the shell exists, a failed start
 * with 1.
 */
#include "app/LaunchOptions.h"
#include "app/Shell.h"
#include "engine/Log.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // A widgets application, not a GUI one: Qt Charts' chart views need it.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zishi"));
    QApplication::setApplicationName(QStringLiteral("zishi"));
    QApplication::setApplicationDisplayName(QStringLiteral("字市"));

    QString error;
    const auto options = LaunchOptions::Parse(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s", qPrintable(error), qPrintable(LaunchOptions::Usage()));
        return 2;
    }

    Shell shell(*options);
    if (!shell.Start())
        return 1;
    return QApplication::exec();
}
