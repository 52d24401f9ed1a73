#include "lists/CommonListForm.h"

#include "engine/Log.h"
#include "ui/Dispatch.h"
#include "ui/Prefab.h"

namespace {
constexpr const char* RowName = "CommonListItem(Clone)";
} // namespace

void CommonListForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    QQuickItem* view = listContainer.Item();
    if (!view)
        return;
    view->setProperty("model", QVariant::fromValue(static_cast<QObject*>(&m_Rows)));
    // Bound to the row model, which dies with this form: a pooled layout is freed after its form and
    // loses its rows on the way.
    if (QQuickItem* content = view->property("contentItem").value<QQuickItem*>())
        QObject::connect(content, &QQuickItem::childrenChanged, &m_Rows, [this] { AttachNewRows(); });
}

void CommonListForm::OnOpen(const std::shared_ptr<BaseListDataProvider>& input)
{
    provider = input;
    if (!provider) {
        Log::Error(QStringLiteral("CommonListForm was opened without a list provider."));
        m_Rows.Clear();
        SetNoResultHint(true);
        return;
    }
    provider->Init(this);
    title.SetText(provider->GetTitle());
    Refresh();
}

void CommonListForm::OnClose(bool isShutdown, std::any userData)
{
    // A provider captures what its screen gave it; it goes with this opening.
    if (provider)
        provider->Init(nullptr);
    provider.reset();
    UGuiForm::OnClose(isShutdown, std::move(userData));
}

void CommonListForm::Refresh()
{
    m_Rows.Clear();
    if (QQuickItem* view = listContainer.Item())
        view->setProperty("contentY", 0);
    // A failed fetch leaves the hint shown and the form open; the failure is logged.
    if (provider)
        Dispatch::Start("CommonListForm.Refresh",
                        [this, fetching = provider]() -> QCoro::Task<> { co_await Scoped(fetching->Refresh()); });
}

void CommonListForm::AddItem(const ItemData& data)
{
    m_Rows.Append(data);
}

void CommonListForm::SetNoResultHint(bool shown)
{
    noResultHint.SetVisible(shown);
}

QList<QQuickItem*> CommonListForm::Rows() const
{
    QList<QQuickItem*> rows;
    QQuickItem* view = listContainer.Item();
    QQuickItem* content = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return rows;
    for (QQuickItem* child : content->childItems())
        if (child->objectName() == QLatin1String(RowName) && child->isVisible())
            rows.append(child);
    std::sort(rows.begin(), rows.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->property("index").toInt() < b->property("index").toInt(); });
    return rows;
}

void CommonListForm::AttachNewRows()
{
    QQuickItem* view = listContainer.Item();
    QQuickItem* content = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return;
    for (QQuickItem* child : content->childItems()) {
        if (child->objectName() != QLatin1String(RowName) || ui::ComponentOf(child))
            continue;
        auto row = std::make_unique<CommonListItem>();
        CommonListItem* raw = row.get();
        ui::AttachComponent(child, std::move(row));
        raw->Attach(child);
        raw->OnTap([this, item = QPointer<QQuickItem>(child)] { OnRowTapped(item); });
    }
}

void CommonListForm::OnRowTapped(QQuickItem* row)
{
    if (!row)
        return;
    const ListItemData* data = m_Rows.Row(row->property("index").toInt());
    if (data && data->Action)
        data->Action();
}
