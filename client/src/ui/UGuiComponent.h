#pragma once

#include "ui/UGuiForm.h"

#include <QPointer>
#include <QQuickItem>

// Base of sub-panels, tabs and list items inside forms: attached to their item once it exists, they
// localize their texts and resolve their declared elements from that item, as forms do from theirs,
// and their declared event listeners hear the bus from then on.
class UGuiComponent : public UGuiForm
{
  public:
    QQuickItem* Root() const { return m_Root; }
    QQuickItem* RootItem() const override { return m_Root; }
    QString HostName() const override;

    // Localizes the texts under `item` and resolves the elements; call once, after both the item and
    // the component are made (a constructor can not: the derived class's elements do not exist yet).
    void Attach(QQuickItem* item);

  protected:
    // Runs once, after Attach has resolved the elements.
    virtual void OnAttached() {}

  private:
    QPointer<QQuickItem> m_Root;
};
