/*
 * Shows or hides the tutorial layer through item visibility, reports effective changes once each,
 * and places message panels by asking the guide which half its hole is in.
 */
#include "tutorial/GuideLayer.h"

#include "core/GameEntry.h"
#include "tutorial/Guide.h"

GuideLayer::GuideLayer(QQuickItem* parent) : QQuickItem(parent)
{
    setVisible(false);
}

GuideLayer* GuideLayer::Current()
{
    return qobject_cast<GuideLayer*>(GameEntry::GuideObject);
}

void GuideLayer::SetActive(bool active)
{
    setVisible(active);
}

Guide* GuideLayer::GetGuide()
{
    // A failed search isn't remembered, so a guide added later is still found.
    if (!m_Guide)
        m_Guide = findChild<Guide*>();
    return m_Guide;
}

void GuideLayer::PlaceMessagePanel(QQuickItem* panel, PanelPlacement placement)
{
    if (!panel || !panel->parentItem())
        return;
    const qreal middle = height() / 2;
    qreal top = middle - panel->height() / 2;
    if (placement == PanelPlacement::OppositeTarget) {
        Guide* guide = GetGuide();
        const bool targetAbove = guide && guide->IsTargetAbove();
        // With height 1920 and a 300-high panel, top is 1060 or 560; without a guide, the upper
        // half is used.
        top = targetAbove ? middle + MessagePanelGap : middle - MessagePanelGap - panel->height();
    }
    const QPointF topLeft((width() - panel->width()) / 2, top);
    panel->setPosition(panel->parentItem()->mapFromItem(this, topLeft));
}

void GuideLayer::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Effective visibility: hiding the canvas above deactivates the layer as well.
    if (change == ItemVisibleHasChanged && value.boolValue != m_WasActive) {
        // Stored before the signal, so a handler that toggles visibility compares against the
        // current state.
        m_WasActive = value.boolValue;
        emit activeChanged(m_WasActive);
    }
}
