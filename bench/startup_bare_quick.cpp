// The yardstick for the client's start-up: the least a Qt Quick program does to put one QML
// document on screen, run the same way as the client (same platform, same back end). It prints one
// time-stamped line, in the client log's format, once the first frame showing the document has been
// swapped, and ends.
#include <QDateTime>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: startup_bare_quick FILE.qml\n");
        return 2;
    }
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(432, 768);
    view.setSource(QUrl::fromLocalFile(args[1]));
    if (!view.rootObject()) {
        std::fprintf(stderr, "startup_bare_quick: %s does not load\n", qPrintable(args[1]));
        return 1;
    }
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&app] {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        std::printf("%s [INFO] first frame swapped\n", qPrintable(stamp));
        std::fflush(stdout);
        app.quit();
    });
    view.show();
    return app.exec();
}
