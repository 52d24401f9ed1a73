/*
 * Runs the fetch action and passes each row to the attached form; without a form the rows are only
 * counted.
 */
#include "lists/BaseListDataProvider.h"

#include "lists/CommonListForm.h"
#include "lists/ListItemData.h"

BaseListDataProvider::BaseListDataProvider(QString title, FetchAction action)
    : action(std::move(action)), title(std::move(title))
{
}

void BaseListDataProvider::Refresh()
{
    if (commonListForm)
        commonListForm->SetNoResultHint(true);
    // Reset before the fetch, so the first row of every refresh hides the hint again.
    count = 0;
    if (action)
        action([this](const ListItemData& item) { OnAdd(item); });
}

void BaseListDataProvider::OnAdd(const ListItemData& item)
{
    if (count == 0 && commonListForm)
        commonListForm->SetNoResultHint(false);
    ++count;
    if (commonListForm)
        commonListForm->AddItem(item);
}
