#include "app/UpdateResourceForm.h"

#include "engine/Log.h"
#include "ui/Property.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

std::unique_ptr<UpdateResourceForm> UpdateResourceForm::Create(QQmlEngine* engine, const QUrl& templateUrl,
                                                               QQuickItem* parent)
{
    if (!engine || !parent) {
        Log::Error(QStringLiteral("Update resource form needs an engine and a parent."));
        return nullptr;
    }
    // create() follows at once, so the template should be loaded synchronously; one that is not
    // ready yields no object and takes the error path.
    QQmlComponent component(engine, templateUrl, QQmlComponent::PreferSynchronous);
    QObject* object = component.create();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        // The root may be an object that is not an item; it has no owner yet. Deleting null does
        // nothing.
        delete object;
        Log::Error(QStringLiteral("Can not create update resource form from '%1': %2")
                       .arg(templateUrl.toString(), component.errorString()));
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // This sets the visual parent, which does not own the item; the destructor deletes it.
    item->setParentItem(parent);
    return std::unique_ptr<UpdateResourceForm>(new UpdateResourceForm(item));
}

UpdateResourceForm::~UpdateResourceForm()
{
    // The QPointer is null if the item was already destroyed elsewhere, so it is not deleted
    // twice.
    delete m_Item.data();
}

void UpdateResourceForm::SetProgress(float progress, const QString& description)
{
    if (!m_Item)
        return;
    ui::SetProperty(m_Item, "progress", progress);
    ui::SetProperty(m_Item, "description", description);
}
