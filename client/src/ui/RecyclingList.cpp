#include "ui/RecyclingList.h"

#include <QMetaObject>

#include <algorithm>

namespace ui {

RecyclingListBase::RecyclingListBase(ElementHost* host, QString path, QString rowName)
    : ElementBase(host, std::move(path)), m_RowName(std::move(rowName))
{
}

bool RecyclingListBase::Accepts(QQuickItem* item) const
{
    return item->inherits("QQuickListView");
}

QQuickItem* RecyclingListBase::Content() const
{
    QQuickItem* view = Item();
    return view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
}

void RecyclingListBase::OnResolved()
{
    // The view adds each row it makes to its content item; that is when the row gets its component.
    if (QQuickItem* content = Content())
        QObject::connect(content, &QQuickItem::childrenChanged, m_Context.get(), [this] { AttachNewRows(); });
}

void RecyclingListBase::SetModel(QAbstractItemModel* model) const
{
    if (QQuickItem* view = Item())
        view->setProperty("model", QVariant::fromValue(static_cast<QObject*>(model)));
}

void RecyclingListBase::Layout() const
{
    if (QQuickItem* view = Item())
        QMetaObject::invokeMethod(view, "forceLayout");
}

void RecyclingListBase::AttachNewRows() const
{
    QQuickItem* content = Content();
    if (!content)
        return;
    for (QQuickItem* child : content->childItems())
        if (child->objectName() == m_RowName && !ComponentOf(child))
            AttachRow(child);
}

QList<QQuickItem*> RecyclingListBase::RowItems() const
{
    QList<QQuickItem*> rows;
    QQuickItem* content = Content();
    if (!content)
        return rows;
    // Every row the view holds, also while a form over this one hides the whole view.
    for (QQuickItem* child : content->childItems())
        if (child->objectName() == m_RowName && IndexOf(child) >= 0)
            rows.append(child);
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return IndexOf(a) < IndexOf(b); });
    return rows;
}

int RecyclingListBase::IndexOf(const QQuickItem* row)
{
    bool ok = false;
    const int index = row ? row->property("index").toInt(&ok) : -1;
    return ok ? index : -1;
}

} // namespace ui
