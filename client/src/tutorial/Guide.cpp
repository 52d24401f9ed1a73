#include "tutorial/Guide.h"

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "engine/SmoothDamp.h"
#include "tutorial/GuideMask.h"
#include "ui/Dispatch.h"

#include <QLineF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Relative, so a radius of a thousand units settles to the same precision as one of ten.
bool Approximately(float a, float b)
{
    return std::abs(a - b) <= 1e-6f * std::max(std::abs(a), std::abs(b));
}

} // namespace

Guide::Guide(QQuickItem* parent) : engine::PointerHandlerItem(parent), m_Mask(new GuideMask(this)), m_Permeate(this)
{
    // Every button, so no press of any kind leaks to the screen underneath.
    setAcceptedMouseButtons(Qt::AllButtons);
    m_Mask->setObjectName(QStringLiteral("Mask"));
    m_Mask->setSize(size());
    connect(this, &QQuickItem::widthChanged, m_Mask, [this] { m_Mask->setWidth(width()); });
    connect(this, &QQuickItem::heightChanged, m_Mask, [this] { m_Mask->setHeight(height()); });
    m_Permeate.SetTargetClickAction([this] { OnClickTarget(); });
    connect(engine::FrameClock::Instance(), &engine::FrameClock::Tick, this,
            [this](float elapse, float) { Update(elapse); });
    connect(this, &QQuickItem::visibleChanged, this, [this] { UpdateDemand(); });
}

void Guide::UpdateDemand()
{
    engine::FrameClock::Keep(m_Demand, m_ShouldAnimate && !m_Settled && m_ClickType != ClickNone && isVisible());
}

void Guide::SetNextTarget(QQuickItem* target, bool isFullScreenTarget, std::function<void()> action)
{
    if (!target) {
        Log::Warning(QStringLiteral("The guide was given no target to focus on."));
        return;
    }
    QQuickItem* root = RootLayer();
    m_IsCancel = false;
    m_ShouldAnimate = true;
    m_Settled = false;
    m_TargetClickAction = std::move(action);
    m_ClickType = isFullScreenTarget ? ClickAnywhere : ClickOnTarget;

    // The circle through the target's corners.
    const QPointF bottomLeft = root->mapFromItem(target, QPointF(0, target->height()));
    const QPointF topRight = root->mapFromItem(target, QPointF(target->width(), 0));
    m_Diameter = float(QLineF(bottomLeft, topRight).length() / 2);
    m_Center = root->mapFromItem(target, QPointF(target->width() / 2, target->height() / 2));

    // Start wide enough to uncover the whole screen, so the hole visibly closes in.
    const qreal w = root->width();
    const qreal h = root->height();
    for (const QPointF corner : {QPointF(0, h), QPointF(0, 0), QPointF(w, 0), QPointF(w, h)})
        m_CurrentSize = std::max(m_CurrentSize, float(QLineF(m_Center, corner).length()));
    m_MaxDm = m_CurrentSize;

    m_Mask->SetCenter(m_Mask->mapFromItem(root, m_Center));
    m_Mask->SetRadius(m_CurrentSize);
    UpdateDemand();
}

void Guide::SetClickTarget(QQuickItem* target)
{
    m_Permeate.SetTarget(target);
}

void Guide::ClearTarget()
{
    m_Permeate.SetTarget(nullptr);
}

void Guide::CancelFocus()
{
    m_ShouldAnimate = true;
    m_IsCancel = true;
    m_Settled = false;
    m_Diameter = m_MaxDm * ReopenFactor;
    UpdateDemand();
}

void Guide::MaskAll(std::function<void()> action)
{
    m_ClickType = ClickAnywhere;
    m_ShouldAnimate = false;
    m_TargetClickAction = std::move(action);
    m_Diameter = 0;
    m_CurrentSize = 0;
    m_Mask->SetRadius(GuideMask::MaskAllRadius);
    UpdateDemand();
}

void Guide::ClearMask()
{
    m_ClickType = ClickNone;
    m_Mask->SetRadius(GuideMask::MaskNothingRadius);
    UpdateDemand();
}

bool Guide::IsTargetAbove() const
{
    return m_Center.y() < RootLayer()->height() / 2;
}

QPointF Guide::CenterInScene() const
{
    return RootLayer()->mapToScene(m_Center);
}

QQuickItem* Guide::RootLayer() const
{
    return m_RootLayer ? m_RootLayer.data() : const_cast<Guide*>(this);
}

void Guide::SetRootLayer(QQuickItem* layer)
{
    if (m_RootLayer == layer)
        return;
    m_RootLayer = layer;
    emit rootLayerChanged();
}

void Guide::Update(float dt)
{
    // A paused frame says nothing about whether the hole has settled. A cleared mask stays
    // cleared until the next target, however the hole was moving.
    if (!m_ShouldAnimate || dt <= 0 || m_ClickType == ClickNone || !isVisible())
        return;
    const float next = engine::SmoothDamp(m_CurrentSize, m_Diameter, m_YVelocity, SmoothTime, dt);
    if (!Approximately(next, m_CurrentSize)) {
        m_CurrentSize = next;
        m_Mask->SetRadius(next);
    } else if (m_IsCancel) {
        m_ShouldAnimate = false;
    } else {
        m_Settled = true;
    }
    UpdateDemand();
}

void Guide::OnPointerDown(QPointF localPos, Qt::MouseButton button)
{
    m_PressButton = button;
    m_Permeate.OnPointerDown(mapToScene(localPos), button);
}

void Guide::OnPointerUp(QPointF localPos, Qt::MouseButton button)
{
    m_Permeate.OnPointerUp(mapToScene(localPos), button);
}

void Guide::OnPointerClick()
{
    // A click passed to the target has run the action already; it counts once.
    if (m_Permeate.OnPointerClick())
        return;
    if (m_PressButton == Qt::LeftButton && m_ClickType == ClickAnywhere)
        RunTargetClickAction("Guide.OnPointerClick");
}

void Guide::OnClickTarget()
{
    RunTargetClickAction("Guide.OnClickTarget");
}

void Guide::RunTargetClickAction(const char* what)
{
    // The action may well set the next target, replacing itself.
    const std::function<void()> action = m_TargetClickAction;
    Dispatch::Run(what, action);
}

void Guide::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void Guide::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void Guide::mouseUngrabEvent()
{
    engine::PointerHandlerItem::mouseUngrabEvent();
    m_Permeate.Cancel();
}

void Guide::itemChange(ItemChange change, const ItemChangeData& value)
{
    engine::PointerHandlerItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && !value.boolValue)
        m_Permeate.Cancel();
}
