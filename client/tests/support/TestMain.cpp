#include <QGuiApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Every client test runs inside one headless application with its own data
// directory, so preferences and logs never touch the developer's own files.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName("zishi-tests");
    QGuiApplication::setApplicationName("zishi-tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
