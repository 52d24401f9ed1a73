/*
 * Finds the items under a scene point and delivers synthetic pointer events to a chosen one.
 * RaycastAll walks the tree recursively through Cast, which appends hits front to back, while Send
 * builds a Qt event or calls a PointerHandlerItem hook directly. The two are independent: Send
 * does not check that the target lies under the point. A per-thread counter is raised while Send
 * runs, and PointerHandlerItem reads it through IsForwarding to tell a forwarded release from a
 * real one.
 */
#include "engine/PointerRaycaster.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>
#include <optional>

#include "engine/OpacityGroup.h"
#include "engine/PointerHandlerItem.h"

namespace engine {

namespace {

// A depth rather than a flag: if a handler calls Send again, the count goes to 2 and back to 1, so
// the outer delivery still reads as forwarding.
thread_local int t_Forwarding = 0;

struct ForwardingScope
{
    ForwardingScope() { ++t_Forwarding; }
    ~ForwardingScope() { --t_Forwarding; }
};

// A flag may be a property declared in QML or a dynamic one set from C++; property() reads both.
std::optional<bool> ReadFlag(const QQuickItem* item, const char* name)
{
    const QVariant value = item->property(name);
    return value.isValid() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

bool BlocksRaycasts(const QQuickItem* item)
{
    return ReadFlag(item, OpacityGroup::BlocksRaycastsProperty).value_or(true);
}

// Children in paint order: by z, ties in child order (what Qt Quick itself stacks by).
QList<QQuickItem*> PaintOrder(const QQuickItem* item)
{
    QList<QQuickItem*> children = item->childItems();
    const auto byZ = [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); };
    // Most siblings share z 0; skip the sort's allocation for them.
    if (!std::is_sorted(children.begin(), children.end(), byZ))
        std::stable_sort(children.begin(), children.end(), byZ);
    return children;
}

void Cast(QQuickItem* item, QPointF scenePos, std::vector<QQuickItem*>& hits)
{
    if (!item->isVisible() || !item->isEnabled() || !BlocksRaycasts(item))
        return;
    const bool inside = item->contains(item->mapFromScene(scenePos));
    // Without clipping the walk goes on even when the point is outside the item, because children
    // may extend beyond their parent's bounds.
    if (item->clip() && !inside)
        return;
    const QList<QQuickItem*> children = PaintOrder(item);
    // Front to back: children above the item (z >= 0) from the top down, the item itself, then
    // children with negative z, which are painted behind it.
    qsizetype i = children.size() - 1;
    // Relies on the ascending order from PaintOrder, with i carried over to the second loop. For
    // children with z -1, 0 and 2, the visits are 2, 0, the item itself, then -1.
    for (; i >= 0 && children[i]->z() >= 0; --i)
        Cast(children[i], scenePos, hits);
    if (inside && PointerRaycaster::IsRaycastTarget(item))
        hits.push_back(item);
    for (; i >= 0; --i)
        Cast(children[i], scenePos, hits);
}

QPointF GlobalOf(const QQuickItem* target, QPointF scenePos)
{
    // An item outside any window has no screen mapping, so the scene position stands in for the
    // global one.
    return target->window() ? target->window()->mapToGlobal(scenePos) : scenePos;
}

bool SendMouse(QQuickItem* target, QEvent::Type type, QPointF scenePos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromScene(scenePos), scenePos, GlobalOf(target, scenePos), button, buttons,
                      Qt::NoModifier);
    // Cleared before delivery so that the return value reflects what the target's handler did, not
    // the event's initial state.
    event.setAccepted(false);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

bool SendHover(QQuickItem* target, QEvent::Type type, QPointF scenePos)
{
    const QPointF local = target->mapFromScene(scenePos);
    QHoverEvent event(type, local, GlobalOf(target, scenePos), local);
    event.setAccepted(false);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

std::vector<QQuickItem*> PointerRaycaster::RaycastAll(QQuickItem* root, QPointF scenePos)
{
    std::vector<QQuickItem*> hits;
    if (root)
        Cast(root, scenePos, hits);
    return hits;
}

std::vector<QQuickItem*> PointerRaycaster::RaycastAll(QQuickWindow* window, QPointF scenePos)
{
    return window ? RaycastAll(window->contentItem(), scenePos) : std::vector<QQuickItem*>{};
}

bool PointerRaycaster::IsRaycastTarget(const QQuickItem* item)
{
    if (!item)
        return false;
    // The presence of the property decides, not its value: an explicit false returns here, and
    // only an absent property falls through to the accepted buttons.
    if (const std::optional<bool> flag = ReadFlag(item, RaycastTargetProperty))
        return *flag;
    return item->acceptedMouseButtons() != Qt::NoButton;
}

bool PointerRaycaster::Send(QQuickItem* target, PointerEvent kind, QPointF scenePos, Qt::MouseButton button)
{
    if (!target)
        return false;
    // Lives until Send returns by whichever path; sendEvent delivers synchronously, so the counter
    // is still raised while the target's handlers run.
    ForwardingScope scope;
    switch (kind) {
    case PointerEvent::Press:
        return SendMouse(target, QEvent::MouseButtonPress, scenePos, button, button);
    case PointerEvent::Release:
        // The last argument is the set of buttons held after the event, hence none for a release;
        // a move has no causing button but reports `button` as held.
        return SendMouse(target, QEvent::MouseButtonRelease, scenePos, button, Qt::NoButton);
    case PointerEvent::Move:
        return SendMouse(target, QEvent::MouseMove, scenePos, Qt::NoButton, button);
    case PointerEvent::Enter:
        return SendHover(target, QEvent::HoverEnter, scenePos);
    case PointerEvent::Leave:
        return SendHover(target, QEvent::HoverLeave, scenePos);
    case PointerEvent::Click:
        // A click has no Qt event of its own here, so the hook is called directly and true means
        // only that the target has such a hook.
        if (auto* handler = qobject_cast<PointerHandlerItem*>(target)) {
            handler->OnPointerClick();
            return true;
        }
        return false;
    case PointerEvent::Submit:
        if (auto* handler = qobject_cast<PointerHandlerItem*>(target)) {
            handler->OnSubmit();
            return true;
        }
        return false;
    }
    return false;
}

bool PointerRaycaster::IsForwarding()
{
    return t_Forwarding > 0;
}

} // namespace engine
