#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class CommonListForm;
struct ListItemData;

// What a list shows: a title and a fetch action. The action receives the add-item callback and is
// awaited by Refresh: the rows it hands to the callback reach the form, in order, once it has ended.
class BaseListDataProvider
{
  public:
    using AddItem = std::function<void(const ListItemData&)>;
    using FetchAction = std::function<QCoro::Task<>(const AddItem&)>;

    BaseListDataProvider(QString title, FetchAction action);

    void Init(CommonListForm* form) { commonListForm = form; }
    QString GetTitle() const { return title; }
    // Shows the no-result hint, then fetches; the first row hides the hint again. Rows of a fetch that
    // a later Refresh or the form's closing overtook go nowhere. The caller keeps the provider alive
    // until the task ends.
    QCoro::Task<> Refresh();
    // The layout's page buttons: a list is one page, so nothing pages.
    void Prev() {}
    void Next() {}

    int Count() const { return count; }

  private:
    void OnAdd(const ListItemData& item);

    CommonListForm* commonListForm = nullptr;
    FetchAction action;
    int count = 0;
    int m_Fetches = 0;
    QString title;
};
