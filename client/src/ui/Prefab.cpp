/*
 * Compiles QML files into templates and manages the copies made from them. Resolve turns the name
 * into a path and takes the compiled component from a shared cache; until that has succeeded,
 * Create returns null. Create puts a copy under a container, stamps it with the template's name
 * and hands its UGuiComponent to a child object that owns it. Copies and Clear later recognise the
 * container's copies by that stamp.
 */
#include "ui/Prefab.h"

#include "core/AssetUtility.h"
#include "engine/Log.h"
#include "framework/AssetLoader.h"

#include <QFileInfo>
#include <QHash>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

namespace ui {

namespace {

constexpr const char* PrefabProperty = "_zishiPrefab";

// Owns a copy's component and goes with the copy.
class ComponentHolder : public QObject
{
  public:
    ComponentHolder(QQuickItem* copy, std::unique_ptr<UGuiComponent> component)
        : QObject(copy), m_Component(std::move(component))
    {
        setObjectName(QStringLiteral("_component"));
    }
    UGuiComponent* Component() const { return m_Component.get(); }

  private:
    std::unique_ptr<UGuiComponent> m_Component;
};

// Compiled once per engine and file: every list refresh copies the same template.
QQmlComponent* CompiledTemplate(QQmlEngine* engine, const QString& path)
{
    // The engine is the component's parent and deletes it. The QPointer then turns null, so a new
    // engine at the same address does not get a dangling entry.
    static QHash<QPair<QQmlEngine*, QString>, QPointer<QQmlComponent>> cache;
    const auto key = qMakePair(engine, path);
    if (QQmlComponent* cached = cache.value(key).data())
        return cached;
    // A path with a scheme is used as a URL as it stands; a plain one such as "ui/Row.qml" is made
    // absolute against the working directory.
    const QUrl url = path.startsWith(QLatin1String("qrc:")) || path.contains(QLatin1String("://"))
                         ? QUrl(path)
                         : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    auto* component = new QQmlComponent(engine, url, QQmlComponent::PreferSynchronous, engine);
    cache.insert(key, component);
    return component;
}

} // namespace

PrefabBase::PrefabBase(ElementHost* host, QString name) : ElementBase(host, std::move(name)) {}

QString PrefabBase::Resolve(QQuickItem* root)
{
    QQmlEngine* engine = root ? qmlEngine(root) : nullptr;
    if (!engine)
        return QStringLiteral("has no QML engine to be compiled with");
    const QString asset = AssetUtility::GetUIItemAsset(Name());
    fw::IAssetLoader* loader = fw::AssetLoader::Get();
    const QString path = loader ? loader->ResolvePath(asset) : asset;
    QQmlComponent* compiled = CompiledTemplate(engine, path);
    // PreferSynchronous is only a preference: a network URL can still be loading here, and that is
    // reported instead of waited for.
    if (compiled->isLoading())
        return QStringLiteral("is still loading");
    if (!compiled->isReady())
        return QStringLiteral("does not compile: %1").arg(compiled->errorString().trimmed());
    m_Template = compiled;
    // A template is no node of the layout, so the handle takes the host's root to count as
    // resolved. Item() and SetVisible therefore act on that root.
    Attach(root);
    return {};
}

QQuickItem* PrefabBase::Create(QQuickItem* container, std::unique_ptr<UGuiComponent> component,
                               const QVariantMap& initial) const
{
    // On this early return the component passed in is destroyed along with its unique_ptr.
    if (!container || !m_Template)
        return nullptr;
    QQmlContext* context = qmlContext(container);
    // With the container's context, the copy's bindings see the same context properties as the
    // layout around it.
    QObject* object = m_Template->createWithInitialProperties(
        initial, context ? context : m_Template->engine()->rootContext());
    auto* copy = qobject_cast<QQuickItem*>(object);
    if (!copy) {
        delete object;
        Log::Error(QStringLiteral("UI template '%1' is not an item.").arg(Name()));
        return nullptr;
    }
    // Keeps the QML garbage collector from deleting the copy; its QObject parent set below does
    // that.
    QQmlEngine::setObjectOwnership(copy, QQmlEngine::CppOwnership);
    copy->setObjectName(Name() + QStringLiteral("(Clone)"));
    copy->setProperty(PrefabProperty, Name());
    // The object parent decides the lifetime, the parent item decides where the copy is drawn;
    // setting one does not set the other.
    copy->setParent(container);
    copy->setParentItem(container);
    AttachComponent(copy, std::move(component));
    return copy;
}

void AttachComponent(QQuickItem* item, std::unique_ptr<UGuiComponent> component)
{
    if (item)
        new ComponentHolder(item, std::move(component));
}

UGuiComponent* ComponentOf(const QQuickItem* item)
{
    if (!item)
        return nullptr;
    // ComponentHolder has no Q_OBJECT macro, so qobject_cast can not identify it and dynamic_cast
    // is needed.
    for (QObject* child : item->children())
        if (auto* holder = dynamic_cast<ComponentHolder*>(child))
            return holder->Component();
    return nullptr;
}

QList<QQuickItem*> PrefabBase::Copies(QQuickItem* container) const
{
    QList<QQuickItem*> copies;
    if (!container)
        return copies;
    for (QQuickItem* child : container->childItems())
        if (child->property(PrefabProperty).toString() == Name())
            copies.append(child);
    return copies;
}

void PrefabBase::Clear(QQuickItem* container) const
{
    // Copies returns a separate list, so taking items out of the container does not disturb this
    // loop.
    for (QQuickItem* copy : Copies(container)) {
        copy->setVisible(false);
        copy->setParentItem(nullptr);
        // Out of the object tree too: a path lookup also walks items that only have an object parent.
        copy->setParent(nullptr);
        copy->setObjectName(QString());
        copy->setProperty(PrefabProperty, QVariant());
        // Deletion waits for the event loop, so a copy can be cleared from within its own handler.
        // As it is already detached, clearing three rows and creating one leaves Copies with one.
        copy->deleteLater();
    }
}

} // namespace ui
