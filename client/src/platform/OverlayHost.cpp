/*
 * Creates full-screen QML items on a layer registered beforehand through Set(); until then, or
 * once engine or layer is gone, Create() returns null.
 */
#include "platform/OverlayHost.h"

#include "engine/Log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

// Resources of a static library are only linked in when asked for by name.
static void InitPlatformResources()
{
    // This macro must be used outside any namespace, hence the global function.
    Q_INIT_RESOURCE(platform);
}

namespace platform {

void OverlayHost::Set(QQmlEngine* engine, QQuickItem* layer)
{
    InitPlatformResources();
    s_Engine = engine;
    s_Layer = layer;
}

bool OverlayHost::IsAvailable()
{
    return s_Engine && s_Layer;
}

QQuickItem* OverlayHost::Create(const QUrl& document)
{
    if (!IsAvailable())
        return nullptr;
    QQmlComponent component(s_Engine, document, QQmlComponent::PreferSynchronous);
    QObject* object = component.create();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        Log::Error(QStringLiteral("Can not create overlay '%1': %2").arg(document.toString(), component.errorString()));
        return nullptr;
    }
    // Keeps the QML garbage collector from deleting the item.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // The visual parent makes it appear; the QObject parent ties its lifetime to the layer.
    item->setParentItem(s_Layer);
    item->setParent(s_Layer);
    return item;
}

} // namespace platform
