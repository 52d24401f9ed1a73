#pragma once

#include "ui/UGuiForm.h"

#include <QQuickItem>

// Base of sub-panels and list items inside forms: they localize their texts when created, as forms do.
class UGuiComponent : public UGuiForm
{
  public:
    explicit UGuiComponent(QQuickItem* item = nullptr);

    QQuickItem* Root() const { return m_Root; }
    // Localizes the texts under `item`; call once, after the item is created.
    void Attach(QQuickItem* item);

  private:
    QPointer<QQuickItem> m_Root;
};
