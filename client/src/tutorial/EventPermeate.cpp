#include "tutorial/EventPermeate.h"

#include "engine/PointerRaycaster.h"
#include "ui/Dispatch.h"

#include <QQuickWindow>

#include <algorithm>

using engine::PointerEvent;
using engine::PointerRaycaster;

void EventPermeate::SetTarget(QQuickItem* target)
{
    if (m_Target == target)
        return;
    Cancel();
    m_Target = target;
}

void EventPermeate::OnPointerDown(QPointF scenePos, Qt::MouseButton button)
{
    Cancel();
    // Only the primary button presses a target, as it is the only one a finger has.
    if (button != Qt::LeftButton || !IsTargetUnder(scenePos))
        return;
    m_Held = m_Target;
    m_LastPos = scenePos;
    PointerRaycaster::Send(m_Held, PointerEvent::Press, scenePos);
}

void EventPermeate::OnPointerUp(QPointF scenePos, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !m_Held)
        return;
    const bool onTarget = m_Held == m_Target && IsTargetUnder(scenePos);
    if (onTarget) {
        QPointer<QQuickItem> held = m_Held;
        m_Held = nullptr;
        m_LastPos = scenePos;
        m_ClickPending = true;
        PointerRaycaster::Send(held, PointerEvent::Release, scenePos);
    } else {
        LetGo(scenePos);
    }
}

bool EventPermeate::OnPointerClick()
{
    if (!m_ClickPending)
        return false;
    m_ClickPending = false;
    // The target's own release handler may already have moved or hidden it (a close button);
    // the click was judged on the release, so it still counts.
    if (QPointer<QQuickItem> target = m_Target) {
        PointerRaycaster::Send(target, PointerEvent::Submit, m_LastPos);
        if (target)
            PointerRaycaster::Send(target, PointerEvent::Click, m_LastPos);
    }
    Dispatch::Run("EventPermeate.targetClickAction", m_TargetClickAction);
    return true;
}

void EventPermeate::Cancel()
{
    m_ClickPending = false;
    if (m_Held)
        LetGo(m_LastPos);
}

bool EventPermeate::IsTargetUnder(QPointF scenePos) const
{
    if (!m_Target || !m_Overlay->window())
        return false;
    const std::vector<QQuickItem*> hits = PointerRaycaster::RaycastAll(m_Overlay->window(), scenePos);
    return std::find(hits.begin(), hits.end(), m_Target.data()) != hits.end();
}

void EventPermeate::LetGo(QPointF scenePos)
{
    QPointer<QQuickItem> held = m_Held;
    m_Held = nullptr;
    // Moved off first, so the held item sees the pointer leave and lets go without clicking.
    QPointF away = scenePos;
    if (held->contains(held->mapFromScene(away)))
        away = held->mapToScene(QPointF(-1, -1));
    PointerRaycaster::Send(held, PointerEvent::Move, away);
    if (held)
        PointerRaycaster::Send(held, PointerEvent::Release, away);
}
