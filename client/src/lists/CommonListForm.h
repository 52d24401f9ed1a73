#pragma once

#include "data/LiveChangedEventArgs.h"
#include "data/OrdersChangedEventArgs.h"
#include "lists/BaseListDataProvider.h"
#include "lists/CommonListItem.h"
#include "lists/ListItemData.h"
#include "lists/LiveRows.h"
#include "ui/Elements.h"
#include "ui/EventListener.h"
#include "ui/Form.h"
#include "ui/Property.h"
#include "ui/RecyclingList.h"
#include "ui/RowModel.h"

#include <memory>

// Every full-length list of the game: the title of the provider it was opened with and the rows of
// one fetch; refresh fetches again from scratch, and so does a change of the player's orders while
// the list is open (the rows may show an order's status or the money it holds). Rows of words in
// sight follow the live market in place.
class CommonListForm : public ui::Form<CommonListForm, std::shared_ptr<BaseListDataProvider>>
{
  public:
    static constexpr UIFormId Id = UIFormId::CommonListForm;
    using ItemData = ListItemData;

    CommonListForm();
    ~CommonListForm() override;

    void Refresh();
    void AddItem(const ItemData& data);
    void SetNoResultHint(bool shown);

    const BaseListDataProvider* Provider() const { return provider.get(); }
    using RowModel = ui::RowModel<ListItemData>;
    // Every row of the last fetch, and the rows the view has made (those on screen and near it).
    const RowModel& RowData() const { return m_Rows; }
    QList<QQuickItem*> Rows() const { return list.RowItems(); }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(const std::shared_ptr<BaseListDataProvider>& input) override;
    void OnClose(bool isShutdown, std::any userData) override;

  private:
    void OnCloseButton() { Close(); }
    void OnRowTapped(QQuickItem* row);
    void OnOrdersChanged(const OrdersChangedEventArgs&) { Refresh(); }
    void OnLive(const LiveChangedEventArgs& changed);

    ui::Button btnRefresh{this, "Window/RefreshButton", ZISHI_HANDLER(CommonListForm, Refresh)};
    ui::Button btnClose{this, "Window/CloseButton", ZISHI_HANDLER(CommonListForm, OnCloseButton)};
    ui::Label title{this, "Window/Title"};
    ui::Node noResultHint{this, "Window/NoResultHint"};
    ui::RecyclingList<CommonListItem> list{this, "Window/Scroll View/Viewport/List", "CommonListItem(Clone)"};
    ui::Property<double> scrollY{this, "Window/Scroll View/Viewport/List", "contentY"};
    ui::On<OrdersChangedEventArgs> ordersChanged{this, ZISHI_EVENT(CommonListForm, OnOrdersChanged)};
    ui::On<LiveChangedEventArgs> liveChanged{this, ZISHI_EVENT(CommonListForm, OnLive)};
    LiveRows m_Live{this};
    std::shared_ptr<BaseListDataProvider> provider;
    RowModel m_Rows;
};
