#pragma once

#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include <memory>

class QQmlComponent;

namespace ui {

// Makes `component` live exactly as long as `item`: for components of items that a view, not a
// template of ours, makes.
void AttachComponent(QQuickItem* item, std::unique_ptr<UGuiComponent> component);
// The component attached to `item`, if any.
UGuiComponent* ComponentOf(const QQuickItem* item);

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
    // `initial` sets the template's own properties before its bindings first run, which costs less
    // than setting them afterwards (a text laid out once, not twice).
    QQuickItem* Create(QQuickItem* container, std::unique_ptr<UGuiComponent> component,
                       const QVariantMap& initial) const;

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
    C* Add(QQuickItem* container, const QVariantMap& initial = {}) const
    {
        auto component = std::make_unique<C>();
        C* raw = component.get();
        QQuickItem* copy = Create(container, std::move(component), initial);
        if (!copy)
            return nullptr;
        raw->Attach(copy);
        return raw;
    }
    C* Add(const ElementBase& container, const QVariantMap& initial = {}) const
    {
        return Add(container.Item(), initial);
    }
    void Clear(const ElementBase& container) const { PrefabBase::Clear(container.Item()); }
    QList<QQuickItem*> Copies(const ElementBase& container) const { return PrefabBase::Copies(container.Item()); }

    // The component of a copy this template made.
    static C* Of(const QQuickItem* copy) { return dynamic_cast<C*>(ui::ComponentOf(copy)); }
};

} // namespace ui
