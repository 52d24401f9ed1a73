#pragma once

#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <memory>

class QQmlComponent;

namespace ui {

// Copies of a template layout, the asset UI/UIItems/<Name>.qml, made inside containers of the host:
// each copy is named "<Name>(Clone)" and driven by its own component. Declared as a member like any
// element; the template is compiled when the host initialises.
class PrefabBase : public ElementBase
{
  public:
    PrefabBase(ElementHost* host, QString name);

    const QString& Name() const { return Path(); }
    // The copies this template made in `container`, in order.
    QList<QQuickItem*> Copies(QQuickItem* container) const;
    // Removes every copy from `container` at once: they leave the tree now, so no path finds them, and
    // Qt frees them on the next turn, so a copy may be cleared from inside one of its own handlers.
    void Clear(QQuickItem* container) const;

  protected:
    const char* WantedType() const override { return "template"; }
    QString Resolve(QQuickItem* root) override;
    // A new copy at the end of `container`, owning `component`; null (logged) when it can not be made.
    QQuickItem* Create(QQuickItem* container, std::unique_ptr<UGuiComponent> component) const;
    static UGuiComponent* ComponentOf(const QQuickItem* copy);

  private:
    QPointer<QQmlComponent> m_Template;
};

template <class C> class Prefab : public PrefabBase
{
  public:
    using PrefabBase::Clear;
    using PrefabBase::Copies;
    using PrefabBase::PrefabBase;

    // A new copy at the end of `container`, its component attached; null when the copy failed.
    C* Add(QQuickItem* container) const
    {
        auto component = std::make_unique<C>();
        C* raw = component.get();
        QQuickItem* copy = Create(container, std::move(component));
        if (!copy)
            return nullptr;
        raw->Attach(copy);
        return raw;
    }
    C* Add(const ElementBase& container) const { return Add(container.Item()); }
    void Clear(const ElementBase& container) const { PrefabBase::Clear(container.Item()); }
    QList<QQuickItem*> Copies(const ElementBase& container) const { return PrefabBase::Copies(container.Item()); }

    // The component of a copy this template made.
    static C* Of(const QQuickItem* copy) { return dynamic_cast<C*>(ComponentOf(copy)); }
};

} // namespace ui
