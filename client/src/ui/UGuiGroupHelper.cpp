/*
 * Makes a group's node fill its parent and turns depth into its layer's order, so depth 2 gives
 * 20000; for a node that is no DrawingLayer the depth is only remembered.
 */
#include "ui/UGuiGroupHelper.h"

#include "engine/DrawingLayer.h"

#include <QQmlProperty>
#include <QQuickItem>

UGuiGroupHelper::UGuiGroupHelper(QQuickItem* groupNode) : m_CachedCanvas(qobject_cast<engine::DrawingLayer*>(groupNode))
{
    if (groupNode && groupNode->parentItem())
        QQmlProperty(groupNode, QStringLiteral("anchors.fill")).write(QVariant::fromValue(groupNode->parentItem()));
}

void UGuiGroupHelper::SetDepth(int depth)
{
    m_Depth = depth;
    if (!m_CachedCanvas)
        return;
    m_CachedCanvas->SetOverrideSorting(true);
    m_CachedCanvas->SetSortingOrder(depth * DepthFactor);
}
