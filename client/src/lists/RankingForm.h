#pragma once

#include "lists/CommonListItem.h"
#include "lists/ListItemData.h"
#include "ui/Elements.h"
#include "ui/Form.h"
#include "ui/Property.h"
#include "ui/RecyclingList.h"
#include "ui/RowModel.h"

#include "market_ext.pb.h"

#include <QCoro/QCoroTask>

// The players by growth over a period, best first, with the player's own place under them wherever
// it is. The rankings come from what the server keeps for each period, so a choice or a refresh
// is one call; a failed call leaves the period and the rows shown before it.
class RankingForm : public ui::Form<RankingForm>
{
  public:
    static constexpr UIFormId Id = UIFormId::RankingForm;
    using Rankings = zishi::ext::v1::Rankings;

    // The server's periods.
    static constexpr int AllTime = 0;
    static constexpr int Day = 1;
    static constexpr int Week = 2;

    RankingForm();

    // Fetches `period` and shows it.
    QCoro::Task<> Show(int period);
    // Shows a reply for `period`.
    void ShowRankings(const Rankings& reply, int period);
    int Period() const { return m_Period; }

    using RowModel = ui::RowModel<ListItemData>;
    const RowModel& RowData() const { return m_Rows; }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen() override;

  private:
    QCoro::Task<> OnRefresh() { return Show(m_Period); }
    void OnCloseButton() { Close(); }
    QCoro::Task<> OnDay() { return Show(Day); }
    QCoro::Task<> OnWeek() { return Show(Week); }
    QCoro::Task<> OnAllTime() { return Show(AllTime); }

    ui::Button btnRefresh{this, "Window/RefreshButton", ZISHI_HANDLER(RankingForm, OnRefresh)};
    ui::Button btnClose{this, "Window/CloseButton", ZISHI_HANDLER(RankingForm, OnCloseButton)};
    ui::Button btnDay{this, "Window/Periods/Day", ZISHI_HANDLER(RankingForm, OnDay)};
    ui::Button btnWeek{this, "Window/Periods/Week", ZISHI_HANDLER(RankingForm, OnWeek)};
    ui::Button btnAllTime{this, "Window/Periods/All", ZISHI_HANDLER(RankingForm, OnAllTime)};
    ui::Property<int> currentPeriod{this, "Window/Periods", "current"};
    ui::Node noResultHint{this, "Window/NoResultHint"};
    ui::RecyclingList<CommonListItem> list{this, "Window/Scroll View/Viewport/List", "CommonListItem(Clone)"};
    ui::Property<double> scrollY{this, "Window/Scroll View/Viewport/List", "contentY"};
    ui::Label txtMeName{this, "Window/Me/Left"};
    ui::Label txtMePlace{this, "Window/Me/Bottom"};
    ui::Label txtMeGrowth{this, "Window/Me/Right"};
    ui::Property<int> mePlace{this, "Window/Me", "place"};
    ui::Property<int> meTrend{this, "Window/Me", "trend"};
    RowModel m_Rows;
    int m_Period = Day;
};
