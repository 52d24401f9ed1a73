#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>

class QQuickWindow;

namespace engine {

// Lookup of items by a path of objectNames ("MainForm(Clone)/Bottom/1"). Unnamed items, which QML
// inserts around content (Loader items, Flickable content items, delegate wrappers), are passed
// through, so a path names only what the layout author named.
class NodePath
{
  public:
    // Segments are separated by '/', empty segments are ignored, and an empty path is `root`.
    // The search is depth-first in child order and backtracks, so the first match in document
    // order wins even when an earlier item carries the same name but lacks the rest of the path.
    static QQuickItem* Find(QQuickItem* root, const QString& path);
    // Searches from the window's content item.
    static QQuickItem* Find(QQuickWindow* window, const QString& path);

    // Like Find, but hidden items and everything under them do not count, the way a lookup of
    // active objects works: a closed, pooled form or an unselected tab is not found until shown.
    static QQuickItem* FindActive(QQuickItem* root, const QString& path);
    static QQuickItem* FindActive(QQuickWindow* window, const QString& path);

    template <class T> static T* FindComponent(QQuickItem* root, const QString& path)
    {
        return qobject_cast<T*>(Find(root, path));
    }

    // Named ancestors of `item` (itself included) below `root`, joined by '/'; Find(root, Of(item, root))
    // gives back `item` when no earlier item has the same path. With no root the path runs to the top.
    static QString Of(const QQuickItem* item, const QQuickItem* root = nullptr);

    // Direct named children, looking through unnamed wrappers.
    static QList<QQuickItem*> NamedChildren(QQuickItem* item);

    // Visual children, then QObject children that are items without a visual parent of their own.
    static QList<QQuickItem*> Children(QQuickItem* item);
    // The visual parent, else the QObject parent when it is an item.
    static QQuickItem* Parent(const QQuickItem* item);
};

} // namespace engine
