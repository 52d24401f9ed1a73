/*
 * Ties an item's z to its sorting order while overriding is on, and gathers the layers of an item
 * tree. Both setters run ApplyZ before they signal, so handlers already see the new z.
 */
#include "engine/DrawingLayer.h"

#include "engine/NodePath.h"

namespace engine {

namespace {

void Collect(QQuickItem* node, bool includeInactive, QList<DrawingLayer*>& out)
{
    for (QQuickItem* child : NodePath::Children(node)) {
        if (!includeInactive && !child->isVisible())
            continue;
        if (auto* layer = qobject_cast<DrawingLayer*>(child))
            out.append(layer);
        // Descends through plain items as well as layers, so a layer nested below an ordinary item
        // is found too.
        Collect(child, includeInactive, out);
    }
}

} // namespace

DrawingLayer::DrawingLayer(QQuickItem* parent) : QQuickItem(parent) {}

void DrawingLayer::SetSortingOrder(int order)
{
    if (m_SortingOrder == order)
        return;
    m_SortingOrder = order;
    ApplyZ();
    emit sortingOrderChanged();
}

void DrawingLayer::SetOverrideSorting(bool on)
{
    if (m_OverrideSorting == on)
        return;
    m_OverrideSorting = on;
    ApplyZ();
    emit overrideSortingChanged();
}

void DrawingLayer::ApplyZ()
{
    // With overriding off the order is only stored; turning it on later applies the stored value.
    if (m_OverrideSorting)
        setZ(static_cast<qreal>(m_SortingOrder));
}

QList<DrawingLayer*> DrawingLayer::AllUnder(QQuickItem* root, bool includeInactive)
{
    QList<DrawingLayer*> out;
    if (!root || (!includeInactive && !root->isVisible()))
        return out;
    if (auto* layer = qobject_cast<DrawingLayer*>(root))
        out.append(layer);
    Collect(root, includeInactive, out);
    return out;
}

} // namespace engine
