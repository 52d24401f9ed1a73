#pragma once

#include "engine/PointerHandlerItem.h"
#include "engine/Routine.h"

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

// The system's button: dims to OnClickAlpha while pressed, fades back over FadeTime, and clicks on a
// release that never left the button during its press. Listeners run through Dispatch.
class CommonButton : public engine::PointerHandlerItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isDrag READ IsDrag NOTIFY isDragChanged)
    // False when the action can not be done now (buying a word that is not listed): the button is
    // drawn as unavailable yet still takes the tap, whose handler says why.
    Q_PROPERTY(bool available READ IsAvailable WRITE SetAvailable NOTIFY availableChanged)

  public:
    static constexpr float FadeTime = 0.3f;
    static constexpr float OnClickAlpha = 0.6f;

    explicit CommonButton(QQuickItem* parent = nullptr);
    ~CommonButton() override;

    void AddOnClickListener(std::function<void()> listener);
    void RemoveAllOnClickListeners();
    bool IsDrag() const { return m_IsDrag; }
    bool IsAvailable() const { return m_Available; }
    void SetAvailable(bool available);

    void OnPointerDown(QPointF localPos, Qt::MouseButton button) override;
    void OnPointerUp(QPointF localPos, Qt::MouseButton button) override;
    void OnPointerExit() override;

  signals:
    void clicked();
    void isDragChanged();
    void availableChanged();

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

  private:
    void FadeTo(float alpha);
    void SetDrag(bool drag);
    void RaiseClick();

    std::vector<std::function<void()>> m_OnClick;
    std::unique_ptr<engine::RoutineRunner> m_Routines;
    int m_Fade = 0;
    bool m_IsDrag = false;
    bool m_Available = true;
};
