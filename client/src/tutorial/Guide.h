#pragma once

#include <QtQml/qqmlregistration.h>

#include "engine/FrameClock.h"
#include "engine/PointerHandlerItem.h"
#include "tutorial/EventPermeate.h"
#include "tutorial/GuideMask.h"

#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

// The tutorial's overlay: it covers the screen, catches every pointer event, darkens all but a
// round hole that closes in on one target, and decides which clicks count. The tutorial script
// drives it step by step; the guide itself knows nothing of steps.
//
// Positions are in the root layer's item coordinates (Qt's: origin top-left, y growing downwards);
// radii in the same units. The hole's radius follows `Diameter()` each frame by critically damped
// smoothing on the frame clock's scaled delta.
class Guide : public engine::PointerHandlerItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* rootLayer READ RootLayer WRITE SetRootLayer NOTIFY rootLayerChanged)
    Q_PROPERTY(GuideMask* mask READ Mask CONSTANT)

  public:
    static constexpr float SmoothTime = 0.3f;
    // How far past its start the hole re-opens after a counted click.
    static constexpr float ReopenFactor = 1.5f;

    enum ClickType : int {
        ClickNone = -1,    // mask cleared
        ClickOnTarget = 0, // only a click on the target counts, and reaches it
        ClickAnywhere = 1,
    };

    explicit Guide(QQuickItem* parent = nullptr);

    // Focuses the hole on `target`'s rectangle, starting from a radius that uncovers the whole root
    // layer (or the current one, when larger). A counted click runs `action`; with
    // `isFullScreenTarget` a click anywhere counts, otherwise only one on the click target.
    void SetNextTarget(QQuickItem* target, bool isFullScreenTarget, std::function<void()> action);
    void SetClickTarget(QQuickItem* target);
    void ClearTarget();
    // Re-opens the hole to ReopenFactor times its start; the animation stops once it has settled.
    void CancelFocus();
    // Masks everything at once; a click anywhere runs `action`.
    void MaskAll(std::function<void()> action);
    // Removes the mask; no click counts. The overlay still catches every pointer event.
    void ClearMask();
    // The hole's centre lies in the upper half of the root layer (false exactly on the centre line).
    bool IsTargetAbove() const;

    QPointF Center() const { return m_Center; }
    QPointF CenterInScene() const;
    float CurrentSize() const { return m_CurrentSize; }
    float Diameter() const { return m_Diameter; }
    float MaxDm() const { return m_MaxDm; }
    int GetClickType() const { return m_ClickType; }
    bool IsCancel() const { return m_IsCancel; }
    bool ShouldAnimate() const { return m_ShouldAnimate; }
    QQuickItem* ClickTarget() const { return m_Permeate.Target(); }

    GuideMask* Mask() const { return m_Mask; }
    // The layer whose rectangle is "the screen"; the guide itself until one is set.
    QQuickItem* RootLayer() const;
    void SetRootLayer(QQuickItem* layer);

    void OnPointerDown(QPointF localPos, Qt::MouseButton button) override;
    void OnPointerUp(QPointF localPos, Qt::MouseButton button) override;
    void OnPointerClick() override;

  signals:
    void rootLayerChanged();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseUngrabEvent() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

  private:
    // Frames while the hole moves.
    void UpdateDemand();
    void Update(float dt);
    void OnClickTarget();
    void RunTargetClickAction(const char* what);

    GuideMask* m_Mask;
    EventPermeate m_Permeate;
    QPointer<QQuickItem> m_RootLayer;
    std::function<void()> m_TargetClickAction;
    QPointF m_Center;
    float m_Diameter = 0;
    float m_CurrentSize = 0;
    float m_MaxDm = 0;
    float m_YVelocity = 0;
    int m_ClickType = ClickNone;
    bool m_IsCancel = false;
    bool m_ShouldAnimate = false;
    // The hole has reached its size: nothing moves until the next target or cancel.
    bool m_Settled = false;
    std::optional<engine::FrameClock::Demand> m_Demand;
    Qt::MouseButton m_PressButton = Qt::NoButton;
};
