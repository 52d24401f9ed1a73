#pragma once

#include "ui/Elements.h"
#include "ui/Prefab.h"
#include "ui/UGuiComponent.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace ui {

// A recycling view of the layout (a ListView) over a model: the view makes a row, from its
// delegate, only for what is on screen and near it, and each row it makes gets a component of its
// own. Rows keep the delegate's objectName ("MyStockListItem(Clone)"), so the paths of the rows on
// screen stay what they were for copies of a template.
class RecyclingListBase : public ElementBase
{
  public:
    RecyclingListBase(ElementHost* host, QString path, QString rowName);

    void SetModel(QAbstractItemModel* model) const;
    // Lays the rows out now rather than at the next frame, so they exist when this returns.
    void Layout() const;
    // The rows the view has made (those in sight and near it), in model order.
    QList<QQuickItem*> RowItems() const;
    // The model row a row of the view stands for (its `index`), or -1.
    static int IndexOf(const QQuickItem* row);

  protected:
    const char* WantedType() const override { return "ListView"; }
    bool Accepts(QQuickItem* item) const override;
    void OnResolved() override;
    virtual void AttachRow(QQuickItem* row) const = 0;

  private:
    void AttachNewRows() const;
    QQuickItem* Content() const;

    QString m_RowName;
    // The context of the view's signals: a pooled layout may outlive its form, and this element.
    std::unique_ptr<QObject> m_Context = std::make_unique<QObject>();
};

template <class C> class RecyclingList : public RecyclingListBase
{
  public:
    using RecyclingListBase::RecyclingListBase;

    // Runs for each row the view makes, once its component is attached.
    void OnRowMade(std::function<void(C& component, QQuickItem* row)> action) { m_OnMade = std::move(action); }
    // The components of the rows the view has made, in model order.
    QList<C*> Rows() const
    {
        QList<C*> rows;
        for (QQuickItem* item : RowItems())
            if (auto* component = dynamic_cast<C*>(ComponentOf(item)))
                rows.append(component);
        return rows;
    }

  private:
    void AttachRow(QQuickItem* row) const override
    {
        auto component = std::make_unique<C>();
        C* raw = component.get();
        AttachComponent(row, std::move(component));
        raw->Attach(row);
        if (m_OnMade)
            m_OnMade(*raw, row);
    }

    std::function<void(C&, QQuickItem*)> m_OnMade;
};

} // namespace ui
