#pragma once

#include <QPointF>
#include <QQuickItem>
#include <vector>

#include "engine/PointerEvent.h"

class QQuickWindow;

namespace engine {

// Casts a pointer position against the item tree and sends pointer events to chosen items,
// the way an overlay passes a touch on to what lies under it.
class PointerRaycaster
{
  public:
    // Every pointer-receiving item under `scenePos`, front to back, in Qt Quick's own delivery
    // order: children before their parent, higher z and later siblings first, children with
    // negative z after their parent. Invisible or disabled items are skipped with their subtrees,
    // as is a clipping item's subtree outside its shape and a subtree whose "blocksRaycasts" is
    // false. Opacity does not matter: a fully transparent item still receives, as in Qt Quick.
    static std::vector<QQuickItem*> RaycastAll(QQuickItem* root, QPointF scenePos);
    static std::vector<QQuickItem*> RaycastAll(QQuickWindow* window, QPointF scenePos);

    // Pointer-receiving: accepts some mouse button, unless a property "raycastTarget" (declared in
    // QML or set from C++) says otherwise: true makes any item a target, false hides an accepting one.
    static bool IsRaycastTarget(const QQuickItem* item);

    // Press, Release and Move deliver real mouse events in the target's coordinates (Move with
    // `button` held; pass Qt::NoButton for a hover move), Enter and Leave hover events. Click and
    // Submit only reach a PointerHandlerItem. Returns whether the target accepted the event.
    static bool Send(QQuickItem* target, PointerEvent kind, QPointF scenePos, Qt::MouseButton button = Qt::LeftButton);

    // True while Send is delivering; a PointerHandlerItem then does not turn a sent release into a
    // click of its own, because whoever forwards events sends the click separately.
    static bool IsForwarding();

    static constexpr const char* RaycastTargetProperty = "raycastTarget";
};

} // namespace engine
