#include "lists/CommonListForm.h"

#include "engine/Log.h"
#include "ui/Dispatch.h"

void CommonListForm::OnOpen(const std::shared_ptr<BaseListDataProvider>& input)
{
    provider = input;
    if (!provider) {
        Log::Error(QStringLiteral("CommonListForm was opened without a list provider."));
        itemPrefab.Clear(listContainer);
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
    itemPrefab.Clear(listContainer);
    if (QQuickItem* flickable = scroll.Item())
        flickable->setProperty("contentY", 0);
    // A failed fetch leaves the hint shown and the form open; the failure is logged.
    if (provider)
        Dispatch::Run("CommonListForm.Refresh", [this] { provider->Refresh(); });
}

void CommonListForm::AddItem(const ItemData& data)
{
    if (CommonListItem* row = itemPrefab.Add(listContainer))
        row->Init(data);
}

void CommonListForm::SetNoResultHint(bool shown)
{
    noResultHint.SetVisible(shown);
}
