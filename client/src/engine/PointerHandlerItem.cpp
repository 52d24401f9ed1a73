#include "engine/PointerHandlerItem.h"

#include <QHoverEvent>
#include <QMouseEvent>

#include "engine/PointerRaycaster.h"

namespace engine {

PointerHandlerItem::PointerHandlerItem(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

void PointerHandlerItem::OnPointerDown(QPointF, Qt::MouseButton) {}
void PointerHandlerItem::OnPointerUp(QPointF, Qt::MouseButton) {}
void PointerHandlerItem::OnPointerMove(QPointF, Qt::MouseButtons) {}
void PointerHandlerItem::OnPointerEnter() {}
void PointerHandlerItem::OnPointerExit() {}
void PointerHandlerItem::OnPointerClick() {}
void PointerHandlerItem::OnSubmit() {}

void PointerHandlerItem::mousePressEvent(QMouseEvent* event)
{
    m_Pressed = true;
    SetInside(true);
    OnPointerDown(event->position(), event->button());
    event->accept();
}

void PointerHandlerItem::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_Pressed;
    m_Pressed = false;
    const bool over = contains(event->position());
    OnPointerUp(event->position(), event->button());
    // A forwarded release is only a release; the forwarder sends the click as its own event.
    if (wasPressed && over && !PointerRaycaster::IsForwarding())
        OnPointerClick();
    event->accept();
}

void PointerHandlerItem::mouseMoveEvent(QMouseEvent* event)
{
    // While pressed the item holds the grab and gets moves instead of hover events, so leaving
    // and coming back are detected here.
    SetInside(contains(event->position()));
    OnPointerMove(event->position(), event->buttons());
    event->accept();
}

void PointerHandlerItem::mouseUngrabEvent()
{
    m_Pressed = false;
}

void PointerHandlerItem::hoverEnterEvent(QHoverEvent* event)
{
    SetInside(true);
    event->accept();
}

void PointerHandlerItem::hoverLeaveEvent(QHoverEvent* event)
{
    SetInside(false);
    event->accept();
}

void PointerHandlerItem::SetInside(bool inside)
{
    if (m_Inside == inside)
        return;
    m_Inside = inside;
    if (inside)
        OnPointerEnter();
    else
        OnPointerExit();
}

} // namespace engine
