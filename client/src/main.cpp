#include "app/LaunchOptions.h"
#include "app/MemoryBounds.h"
#include "app/Shell.h"
#include "engine/Log.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    MemoryBounds::Apply();
    // Before the application: asking for the usage must work without a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(qPrintable(LaunchOptions::Usage()), stdout);
            return 0;
        }

    // A widgets application, not a GUI one: Qt Charts' chart views need it.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zishi"));
    QApplication::setApplicationName(QStringLiteral("zishi"));
    QApplication::setApplicationDisplayName(QStringLiteral("字市"));

    QString error;
    const auto options = LaunchOptions::Parse(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(error), qPrintable(LaunchOptions::Usage()));
        return 2;
    }

    const MemoryBounds::Trimmer trimmer;
    Shell shell(*options);
    if (!shell.Start())
        return 1;
    return QApplication::exec();
}
