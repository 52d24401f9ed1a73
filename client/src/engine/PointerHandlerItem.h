#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace engine {

// Base of C++ items that react to pointer events through hooks rather than raw Qt events.
// Real mouse input maps to the hooks as well: press, release, a click when the press and
// release both happen over the item, enter and leave (also while pressed, from move events).
// Events forwarded by PointerRaycaster::Send reach the same hooks, except that a forwarded
// release is not turned into a click.
class PointerHandlerItem : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PointerArea)
  public:
    explicit PointerHandlerItem(QQuickItem* parent = nullptr);

    virtual void OnPointerDown(QPointF localPos, Qt::MouseButton button);
    virtual void OnPointerUp(QPointF localPos, Qt::MouseButton button);
    virtual void OnPointerMove(QPointF localPos, Qt::MouseButtons buttons);
    virtual void OnPointerEnter();
    virtual void OnPointerExit();
    virtual void OnPointerClick();
    virtual void OnSubmit();

    bool IsPointerInside() const { return m_Inside; }
    bool IsPressed() const { return m_Pressed; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

  private:
    void SetInside(bool inside);

    bool m_Inside = false;
    bool m_Pressed = false;
};

} // namespace engine
