#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Every client test runs inside one headless application with its own data
// directory, so preferences and logs never touch the developer's own files.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    // As the client: Qt Charts' chart views need a widgets application.
    QApplication app(argc, argv);
    QApplication::setOrganizationName("zishi-tests");
    QApplication::setApplicationName("zishi-tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
