#include "app/LaunchOptions.h"
#include "app/Shell.h"
#include "engine/Log.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("zishi"));
    QGuiApplication::setApplicationName(QStringLiteral("zishi"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("字市"));

    QString error;
    const auto options = LaunchOptions::Parse(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s", qPrintable(error), qPrintable(LaunchOptions::Usage()));
        return 2;
    }

    Shell shell(*options);
    if (!shell.Start())
        return 1;
    return QGuiApplication::exec();
}
