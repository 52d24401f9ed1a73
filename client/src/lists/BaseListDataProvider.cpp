#include "lists/BaseListDataProvider.h"

#include "lists/CommonListForm.h"
#include "lists/ListItemData.h"

#include <exception>
#include <vector>

BaseListDataProvider::BaseListDataProvider(QString title, FetchAction action)
    : action(std::move(action)), title(std::move(title))
{
}

QCoro::Task<> BaseListDataProvider::Refresh()
{
    if (commonListForm)
        commonListForm->SetNoResultHint(true);
    count = 0;
    if (!action)
        co_return;
    const int fetch = ++m_Fetches;
    CommonListForm* const form = commonListForm;
    std::vector<ListItemData> rows;
    std::exception_ptr failure;
    try {
        // A named callback: the action awaits with a reference to it, which must outlive the await.
        const AddItem collect = [&rows](const ListItemData& item) { rows.push_back(item); };
        auto fetching = action(collect);
        co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // Rows that came before a failure are still shown.
    if (fetch == m_Fetches && form == commonListForm)
        for (const ListItemData& row : rows)
            OnAdd(row);
    if (failure)
        std::rethrow_exception(failure);
}

void BaseListDataProvider::OnAdd(const ListItemData& item)
{
    if (count == 0 && commonListForm)
        commonListForm->SetNoResultHint(false);
    ++count;
    if (commonListForm)
        commonListForm->AddItem(item);
}
