#include <QGuiApplication>

#include "engine/Log.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    Log::Info(QStringLiteral("zishi starting"));
    return 0;
}
