#include "ui/Property.h"

#include "engine/Log.h"

#include <QMetaProperty>

namespace ui {

namespace {

bool IsWritable(const QObject* object, const char* name)
{
    const int index = object->metaObject()->indexOfProperty(name);
    return index >= 0 && object->metaObject()->property(index).isWritable();
}

} // namespace

bool SetProperty(QObject* object, const char* name, const QVariant& value)
{
    if (!object)
        return false;
    if (!IsWritable(object, name)) {
        Log::Error(
            QStringLiteral("'%1' has no writable property '%2'.").arg(object->objectName(), QString::fromLatin1(name)));
        return false;
    }
    if (!object->setProperty(name, value)) {
        Log::Error(QStringLiteral("'%1' refused %2 for its property '%3'.")
                       .arg(object->objectName(), QString::fromLatin1(value.typeName()), QString::fromLatin1(name)));
        return false;
    }
    return true;
}

PropertyBase::PropertyBase(ElementHost* host, QString path, const char* name)
    : ElementBase(host, std::move(path)), m_Name(name)
{
}

QString PropertyBase::Resolve(QQuickItem* root)
{
    const QString error = ElementBase::Resolve(root);
    if (!error.isEmpty())
        return error;
    if (!IsWritable(Item(), Name())) {
        Attach(nullptr);
        return QStringLiteral("has no writable property '%1'").arg(QString::fromLatin1(m_Name));
    }
    return {};
}

void PropertyBase::Write(const QVariant& value) const
{
    if (QQuickItem* item = Item())
        SetProperty(item, Name(), value);
}

QVariant PropertyBase::Read() const
{
    QQuickItem* item = Item();
    return item ? item->property(Name()) : QVariant();
}

} // namespace ui
