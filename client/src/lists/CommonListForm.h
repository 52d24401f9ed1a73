#pragma once

#include "lists/BaseListDataProvider.h"
#include "lists/CommonListItem.h"
#include "lists/ListItemData.h"
#include "ui/Elements.h"
#include "ui/Form.h"
#include "ui/Prefab.h"

#include <memory>

// Every full-length list of the game: the title of the provider it was opened with and the rows of
// one fetch; refresh fetches again from scratch.
class CommonListForm : public ui::Form<CommonListForm, std::shared_ptr<BaseListDataProvider>>
{
  public:
    static constexpr UIFormId Id = UIFormId::CommonListForm;
    using ItemData = ListItemData;

    void Refresh();
    void AddItem(const ItemData& data);
    void SetNoResultHint(bool shown);

    const BaseListDataProvider* Provider() const { return provider.get(); }
    QList<QQuickItem*> Rows() const { return itemPrefab.Copies(listContainer); }

  protected:
    void OnOpen(const std::shared_ptr<BaseListDataProvider>& input) override;
    void OnClose(bool isShutdown, std::any userData) override;

  private:
    void OnCloseButton() { Close(); }

    ui::Button btnRefresh{this, "Window/RefreshButton", ZISHI_HANDLER(CommonListForm, Refresh)};
    ui::Button btnClose{this, "Window/CloseButton", ZISHI_HANDLER(CommonListForm, OnCloseButton)};
    ui::Label title{this, "Window/Title"};
    ui::Node noResultHint{this, "Window/NoResultHint"};
    ui::Node listContainer{this, "Window/Scroll View/Viewport/List"};
    ui::Node scroll{this, "Window/Scroll View"};
    ui::Prefab<CommonListItem> itemPrefab{this, "CommonListItem"};
    std::shared_ptr<BaseListDataProvider> provider;
};
