#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include <functional>

// Passes the pointer events that reach the guide overlay on to one target below it, so the target
// (a CommonButton, say) reacts as if the overlay were not there. The target receives a press only
// where a ray cast under the pointer meets it, walking the hits front to back past anything in
// front of it, its own children included; nothing else below the overlay receives anything.
//
// A press on the target holds the target until the release, which goes to the target wherever
// the pointer is: released beside it, the target first sees the pointer move there (so a button
// lets go without clicking). A click (press and release both on the target) is then passed as a
// submit and a click, and runs the click action, once.
class EventPermeate
{
  public:
    explicit EventPermeate(QQuickItem* overlay) : m_Overlay(overlay) {}

    QQuickItem* Target() const { return m_Target.data(); }
    // Clearing or changing the target lets a held press go.
    void SetTarget(QQuickItem* target);

    // Runs after a click has been passed to the target.
    void SetTargetClickAction(std::function<void()> action) { m_TargetClickAction = std::move(action); }

    // Scene positions. OnPointerClick returns whether a click reached the target.
    void OnPointerDown(QPointF scenePos, Qt::MouseButton button);
    void OnPointerUp(QPointF scenePos, Qt::MouseButton button);
    bool OnPointerClick();

    // The press in progress ends without a click (the overlay lost the pointer, or was hidden).
    void Cancel();

  private:
    bool IsTargetUnder(QPointF scenePos) const;
    void LetGo(QPointF scenePos);

    QQuickItem* m_Overlay;
    QPointer<QQuickItem> m_Target;
    std::function<void()> m_TargetClickAction;
    QPointer<QQuickItem> m_Held;
    QPointF m_LastPos;
    bool m_ClickPending = false;
};
