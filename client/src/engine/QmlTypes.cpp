/*
 * Exposes three C++ classes to QML under one import; it must run before QML importing that module
 * is loaded, and a static flag makes repeated calls return early.
 */
#include "engine/QmlTypes.h"

#include <QQmlEngine>

#include "engine/DrawingLayer.h"
#include "engine/ImageItem.h"
#include "engine/PointerHandlerItem.h"

namespace engine {

void RegisterQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<DrawingLayer>("Zishi.Engine", 1, 0, "DrawingLayer");
    qmlRegisterType<PointerHandlerItem>("Zishi.Engine", 1, 0, "PointerArea");
    qmlRegisterType<ImageItem>("Zishi.Engine", 1, 0, "ImageItem");
}

} // namespace engine
