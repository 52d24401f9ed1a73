#pragma once

#include "data/LiveChangedEventArgs.h"
#include "data/OrdersChangedEventArgs.h"
#include "main.pb.h"
#include "net/MarketClient.h"
#include "trading/OrderBookPanel.h"
#include "trading/StockAvatar.h"
#include "trading/StockChartPanel.h"
#include "trading/StockHeaderPanel.h"
#include "trading/StockPositionPanel.h"
#include "trading/StockQuotePanel.h"
#include "ui/Elements.h"
#include "ui/EventListener.h"
#include "ui/Form.h"
#include "ui/Panel.h"
#include "ui/Property.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// The screen of one word, opened with the word's id. It makes the page's calls (the word, the
// player's position, the daily candles) and hands the replies to its panels, one card each (header,
// quote, position, chart, book: how they show them is theirs), and handles the actions: watch,
// trade, subscribe, list the word's orders and, as its owner, edit it and replace its picture.
// While open, a cancelled or filled order of the word loads it again, and the live market's figures
// of the word (price, change, book, position, the chart's last point) replace the loaded ones as
// they change, with the price's red or green flash.
class StockDetailForm : public ui::Form<StockDetailForm, int>
{
  public:
    static constexpr UIFormId Id = UIFormId::StockDetailForm;
    using StockDetail = com::brindlecove::grpc::service::StockDetail;
    using StockInfo = com::brindlecove::grpc::service::StockInfo;

    static inline const QString BucketName = StockAvatar::BucketName;
    // How many game days of candles the daily chart asks for.
    static constexpr int CandleDays = StockChartPanel::CandleDays;

    StockDetailForm();
    ~StockDetailForm() override;

    // Loads the word again and shows it in every panel.
    QCoro::Task<> OnRefresh();

    int StockId() const { return id; }
    const StockDetail& Stock() const { return stock; }
    // Whether a getStock of this opening has come back; until then no action uses `stock`.
    bool IsLoaded() const { return m_Loaded; }
    bool IsOwner() const { return m_Owner; }
    bool IsDaily() const { return chart->IsDaily(); }
    StockAvatar& Avatar() { return *m_Avatar; }

    StockHeaderPanel& Header() { return *header; }
    StockQuotePanel& Quote() { return *quote; }
    StockPositionPanel& Position() { return *position; }
    StockChartPanel& Chart() { return *chart; }
    OrderBookPanel& Book() { return *book; }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(const int& stockId) override;
    void OnClose(bool isShutdown, std::any userData) override;

  private:
    void OnIcon();
    void OnManage();
    QCoro::Task<> OnDaily();
    void OnBuy();
    void OnSell();
    QCoro::Task<> OnWatch();
    void OnClaim();
    void OnOrder();
    void OnBack() { Close(); }
    QCoro::Task<> OnOrdersChanged(OrdersChangedEventArgs changed);
    void OnLive(const LiveChangedEventArgs& changed);
    // The live market's figures of the word, into the loaded word and every panel that shows them.
    void ShowLive();

    // Whether an action may go on: nothing until the word has loaded, and a toast with `refusal`
    // when the word's phase does not allow it.
    bool Allows(bool allowed, int refusal) const;
    void ClearShown();
    void UpdateWatchButton();
    // The player's shares of the word, on a server with the market extension (its call in flight).
    QCoro::Task<> FillPosition(std::optional<QCoro::Task<MarketClient::Positions>> call);
    // Buy, sell and claim drawn available only where they would act; their taps say why otherwise.
    void ShowAvailableActions();
    // The game day now, on a server that says (its call in flight), for the day's line.
    QCoro::Task<std::optional<IntradayChart::Day>> LoadDay(std::optional<QCoro::Task<MarketClient::DayClock>> call);
    MarketClient::CandleRequest CandleRequest() const;

    ui::Panel<StockHeaderPanel> header{this, "Scroll/Content/Header"};
    ui::Panel<StockQuotePanel> quote{this, "Scroll/Content/Quote"};
    ui::Panel<StockPositionPanel> position{this, "Scroll/Content/Position"};
    ui::Panel<StockChartPanel> chart{this, "Scroll/Content/ChartCard"};
    ui::Panel<OrderBookPanel> book{this, "Scroll/Content/Book"};
    ui::Property<double> scrollY{this, "Scroll", "contentY"};
    ui::Button btnIcon{this, "Scroll/Content/Header/Icon", ZISHI_HANDLER(StockDetailForm, OnIcon)};
    ui::Button btnManage{this, "Scroll/Content/Header/Manage", ZISHI_HANDLER(StockDetailForm, OnManage)};
    ui::Button btnDaily{this, "Scroll/Content/ChartCard/Modes/Daily", ZISHI_HANDLER(StockDetailForm, OnDaily)};
    ui::Button btnBuy{this, "Bottom/1", ZISHI_HANDLER(StockDetailForm, OnBuy)};
    ui::Button btnSell{this, "Bottom/2", ZISHI_HANDLER(StockDetailForm, OnSell)};
    ui::Button btnOrder{this, "Bottom/3", ZISHI_HANDLER(StockDetailForm, OnOrder)};
    ui::Button btnClaim{this, "Bottom/4", ZISHI_HANDLER(StockDetailForm, OnClaim)};
    ui::Button btnBack{this, "Top/1", ZISHI_HANDLER(StockDetailForm, OnBack)};
    ui::Button btnWatch{this, "Top/Watch", ZISHI_HANDLER(StockDetailForm, OnWatch)};
    ui::Button btnRefresh{this, "Top/Refresh", ZISHI_HANDLER(StockDetailForm, OnRefresh)};
    ui::On<OrdersChangedEventArgs> ordersChanged{this, ZISHI_EVENT(StockDetailForm, OnOrdersChanged)};
    ui::On<LiveChangedEventArgs> liveChanged{this, ZISHI_EVENT(StockDetailForm, OnLive)};

    int id = 0;
    StockDetail stock;
    std::unique_ptr<StockAvatar> m_Avatar;
    bool m_Loaded = false;
    bool m_Owner = false;
    int64_t m_DayLengthMs = 0;
};
