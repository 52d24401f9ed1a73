#include "ui/CommonButton.h"

#include "engine/OpacityGroup.h"
#include "engine/RoutineRunner.h"
#include "ui/Dispatch.h"
#include "ui/UIExtension.h"

#include <QHoverEvent>

CommonButton::CommonButton(QQuickItem* parent)
    : engine::PointerHandlerItem(parent), m_Routines(std::make_unique<engine::RoutineRunner>())
{
}

CommonButton::~CommonButton() = default;

void CommonButton::AddOnClickListener(std::function<void()> listener)
{
    if (listener)
        m_OnClick.push_back(std::move(listener));
}

void CommonButton::SetAvailable(bool available)
{
    if (m_Available == available)
        return;
    m_Available = available;
    emit availableChanged();
}

void CommonButton::RemoveAllOnClickListeners()
{
    m_OnClick.clear();
}

void CommonButton::OnPointerDown(QPointF localPos, Qt::MouseButton button)
{
    engine::PointerHandlerItem::OnPointerDown(localPos, button);
    if (button != Qt::LeftButton)
        return;
    SetDrag(false);
    // A fade still running from the last release would overwrite the dimmed opacity.
    m_Routines->Stop(m_Fade);
    setOpacity(OnClickAlpha);
}

void CommonButton::OnPointerExit()
{
    engine::PointerHandlerItem::OnPointerExit();
    // The flag stays set until the next left press, so coming back before the release doesn't
    // restore the click.
    SetDrag(true);
    FadeTo(1);
}

void CommonButton::OnPointerUp(QPointF localPos, Qt::MouseButton button)
{
    engine::PointerHandlerItem::OnPointerUp(localPos, button);
    if (button != Qt::LeftButton)
        return;
    FadeTo(1);
    if (!m_IsDrag)
        RaiseClick();
}

void CommonButton::itemChange(ItemChange change, const ItemChangeData& value)
{
    engine::PointerHandlerItem::itemChange(change, value);
    // Disabling the button during a press or fade would otherwise leave it partly transparent.
    if (change == ItemEnabledHasChanged && !isEnabled()) {
        m_Routines->Stop(m_Fade);
        setOpacity(1);
    }
}

void CommonButton::hoverLeaveEvent(QHoverEvent* event)
{
    // While pressed, leaving is judged from the grabbed move events; Qt Quick may also re-check hover
    // against a stale cursor position mid-press, which must not cancel the click.
    if (IsPressed()) {
        event->accept();
        return;
    }
    engine::PointerHandlerItem::hoverLeaveEvent(event);
}

void CommonButton::FadeTo(float alpha)
{
    // Stopping the previous fade keeps two routines from driving the opacity at once.
    m_Routines->Stop(m_Fade);
    m_Fade = m_Routines->Start(UIExtension::FadeToAlpha(engine::OpacityGroup(this), alpha, FadeTime));
}

void CommonButton::SetDrag(bool drag)
{
    if (drag == m_IsDrag)
        return;
    m_IsDrag = drag;
    emit isDragChanged();
}

void CommonButton::RaiseClick()
{
    // Listeners may close the form and with it this button; run a copy.
    const auto listeners = m_OnClick;
    for (const auto& listener : listeners)
        Dispatch::Run("CommonButton.OnClick", listener);
    Dispatch::Run("CommonButton.clicked", [this] { emit clicked(); });
}
