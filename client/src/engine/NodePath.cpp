/*
 * Turns slash-separated objectName paths into items and builds such paths back from items. Lookups
 * by path end in FindFrom, which splits the path; FindSegments and FindAmongChildren then call
 * each other, moving on one segment per matching name. Downward walks go through Children and Of
 * climbs through Parent, so the two must keep describing the same tree or a path built by Of no
 * longer leads back to its item.
 */
#include "engine/NodePath.h"

#include <QQuickWindow>
#include <QStringList>

namespace engine {

namespace {

QQuickItem* FindSegments(QQuickItem* node, const QStringList& segments, qsizetype index, bool activeOnly);

// Looks for segments[index] among the children of `node`, passing through unnamed children,
// and continues with the rest of the path below every candidate until one matches in full.
QQuickItem* FindAmongChildren(QQuickItem* node, const QStringList& segments, qsizetype index, bool activeOnly)
{
    const QString& name = segments[index];
    for (QQuickItem* child : NodePath::Children(node)) {
        if (activeOnly && !child->isVisible())
            continue;
        const QString childName = child->objectName();
        if (childName == name) {
            // A miss deeper down does not end the search. For "A/B" with two siblings named A
            // where only the second holds B, the first returns null and the loop goes on to the
            // second.
            if (QQuickItem* found = FindSegments(child, segments, index + 1, activeOnly))
                return found;
        } else if (childName.isEmpty()) {
            // An unnamed child uses up no segment, so index stays the same. A child with a
            // different name is not entered at all, so "B" does not find an item that sits at
            // "A/B".
            if (QQuickItem* found = FindAmongChildren(child, segments, index, activeOnly))
                return found;
        }
    }
    return nullptr;
}

QQuickItem* FindSegments(QQuickItem* node, const QStringList& segments, qsizetype index, bool activeOnly)
{
    if (index >= segments.size())
        return node;
    return FindAmongChildren(node, segments, index, activeOnly);
}

QQuickItem* FindFrom(QQuickItem* root, const QString& path, bool activeOnly)
{
    // The walk below tests only children, so the root's own visibility has to be checked here.
    if (!root || (activeOnly && !root->isVisible()))
        return nullptr;
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return FindSegments(root, segments, 0, activeOnly);
}

void CollectNamed(QQuickItem* node, QList<QQuickItem*>& out)
{
    for (QQuickItem* child : NodePath::Children(node)) {
        if (child->objectName().isEmpty())
            CollectNamed(child, out);
        else
            out.append(child);
    }
}

} // namespace

QQuickItem* NodePath::Find(QQuickItem* root, const QString& path)
{
    return FindFrom(root, path, false);
}

QQuickItem* NodePath::Find(QQuickWindow* window, const QString& path)
{
    return window ? Find(window->contentItem(), path) : nullptr;
}

QQuickItem* NodePath::FindActive(QQuickItem* root, const QString& path)
{
    return FindFrom(root, path, true);
}

QQuickItem* NodePath::FindActive(QQuickWindow* window, const QString& path)
{
    return window ? FindActive(window->contentItem(), path) : nullptr;
}

QString NodePath::Of(const QQuickItem* item, const QQuickItem* root)
{
    QStringList names;
    // If root is not an ancestor of item, the loop simply runs to the top and yields the full
    // path.
    for (const QQuickItem* node = item; node && node != root; node = Parent(node)) {
        if (!node->objectName().isEmpty())
            names.prepend(node->objectName());
    }
    return names.join(QLatin1Char('/'));
}

QList<QQuickItem*> NodePath::NamedChildren(QQuickItem* item)
{
    QList<QQuickItem*> out;
    if (item)
        CollectNamed(item, out);
    return out;
}

QList<QQuickItem*> NodePath::Children(QQuickItem* item)
{
    if (!item)
        return {};
    QList<QQuickItem*> out = item->childItems();
    for (QObject* child : item->children()) {
        auto* childItem = qobject_cast<QQuickItem*>(child);
        // Items with a visual parent are left out here, since they already appear in that parent's
        // childItems(); without the test most would be listed twice.
        if (childItem && !childItem->parentItem())
            out.append(childItem);
    }
    return out;
}

QQuickItem* NodePath::Parent(const QQuickItem* item)
{
    if (!item)
        return nullptr;
    if (QQuickItem* parent = item->parentItem())
        return parent;
    return qobject_cast<QQuickItem*>(item->parent());
}

} // namespace engine
