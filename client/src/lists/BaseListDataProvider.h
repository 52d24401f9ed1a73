#pragma once

#include <QString>

#include <functional>

class CommonListForm;
struct ListItemData;

// What a list shows: a title and a fetch action. The action receives the add-item callback and runs
// to its end inside Refresh: every server call it makes is blocking, and every row it produces is
// handed to the callback before it returns.
class BaseListDataProvider
{
  public:
    using AddItem = std::function<void(const ListItemData&)>;
    using FetchAction = std::function<void(const AddItem&)>;

    BaseListDataProvider(QString title, FetchAction action);

    void Init(CommonListForm* form) { commonListForm = form; }
    QString GetTitle() const { return title; }
    // Shows the no-result hint, then fetches; the first row hides the hint again.
    void Refresh();
    // The layout's page buttons: a list is one page, so nothing pages.
    void Prev() {}
    void Next() {}

    int Count() const { return count; }

  private:
    void OnAdd(const ListItemData& item);

    CommonListForm* commonListForm = nullptr;
    FetchAction action;
    int count = 0;
    QString title;
};
