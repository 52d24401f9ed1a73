/*
 * Writes dictionary texts into the object a Loc is attached to, which is its parent. Setting a key
 * or placeholder stores it and runs Apply at once, before the change signal; setting the same
 * value again does nothing.
 */
#include "ui/Loc.h"

#include "core/GameEntry.h"
#include "framework/LocalizationComponent.h"

#include <QtQml/qqml.h>

Loc::Loc(QObject* target) : QObject(target) {}

Loc* Loc::qmlAttachedProperties(QObject* target)
{
    return new Loc(target);
}

Loc* Loc::Of(const QObject* target)
{
    // Passing false keeps the lookup from creating a Loc, so an unmarked target gives null.
    return target ? qobject_cast<Loc*>(qmlAttachedPropertiesObject<Loc>(target, false)) : nullptr;
}

QString Loc::Translate(const QString& key)
{
    return GameEntry::Localization ? GameEntry::Localization->GetString(key) : key;
}

QString Loc::Translate(const QString& key, const QVariantList& args)
{
    if (args.isEmpty())
        return Translate(key);
    return GameEntry::Localization ? GameEntry::Localization->GetStringWithArgs(key, args) : key;
}

void Loc::SetKey(const QString& key)
{
    if (key == m_Key)
        return;
    m_Key = key;
    Apply();
    emit keyChanged();
}

void Loc::SetPlaceholder(const QString& key)
{
    if (key == m_Placeholder)
        return;
    m_Placeholder = key;
    Apply();
    emit placeholderChanged();
}

void Loc::Apply() const
{
    QObject* target = parent();
    if (!target)
        return;
    // An empty key leaves the property alone, so an item with only a placeholder keeps its text.
    if (!m_Key.isEmpty())
        target->setProperty("text", Translate(m_Key));
    if (!m_Placeholder.isEmpty())
        target->setProperty("placeholderText", Translate(m_Placeholder));
}
