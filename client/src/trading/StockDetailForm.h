#pragma once

#include "main.pb.h"
#include "market_ext.pb.h"
#include "trading/PlainRow.h"
#include "trading/StockAvatar.h"
#include "ui/Elements.h"
#include "ui/Form.h"
#include "ui/Prefab.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

QT_BEGIN_NAMESPACE
class QAbstractSeries;
class QLineSeries;
QT_END_NAMESPACE

namespace fw {
class EventComponent;
class GameEventArgs;
} // namespace fw

// The screen of one word, opened with the word's id: it loads the word's whole detail and shows
// it, and from it the player watches the word, trades or subscribes it, lists its orders and, as
// its owner, edits it and replaces its picture.
class StockDetailForm : public ui::Form<StockDetailForm, int>
{
  public:
    static constexpr UIFormId Id = UIFormId::StockDetailForm;
    using StockDetail = com::brindlecove::grpc::service::StockDetail;
    using StockInfo = com::brindlecove::grpc::service::StockInfo;

    static inline const QString BucketName = StockAvatar::BucketName;

    ~StockDetailForm() override;

    // The chart as the reply gives it: one point per price, x its index, y the price in currency
    // units, and the y range the points are drawn in.
    struct ChartData
    {
        QList<QPointF> points;
        double yMin = 0;
        double yMax = 0;
    };
    static ChartData BuildChart(const StockDetail& detail);
    // The daily candles as drawn: one entry per day with a trade, oldest first, prices in currency
    // units; each day's volume goes to the rising or the falling bar (the other one 0), as its
    // candle closes at or above its open or below it.
    struct CandleData
    {
        struct Day
        {
            double open = 0, high = 0, low = 0, close = 0;
            bool rising = true;
        };
        QList<Day> days;
        QStringList categories;
        QList<double> risingVolume, fallingVolume;
        double yMin = 0;
        double yMax = 0;
        int64_t maxVolume = 0;
    };
    static CandleData BuildCandles(const zishi::ext::v1::Candles& reply);
    // How many game days of candles the chart asks for.
    static constexpr int CandleDays = 60;
    // Any series of a chart of the layout by its name, or null.
    static QAbstractSeries* FindSeries(QQuickItem* chart, const QString& name);
    // A line series of the layout's chart by its name ("serie1"), or null.
    static QLineSeries* ChartSeries(QQuickItem* chart, const QString& name);
    // "代码：000012": the word's id, zero-padded to six digits.
    static QString CodeLine(int id);
    // Statuses in which the word trades (listed, additional issue) and in which it takes claims.
    static bool IsTradable(int status);
    static bool IsClaimable(int status);

    // Loads the word again and rebuilds everything shown.
    void OnRefresh();

    int StockId() const { return id; }
    const StockDetail& Stock() const { return stock; }
    // Whether a getStock of this opening has come back; until then no action uses `stock`.
    bool IsLoaded() const { return m_Loaded; }
    bool IsOwner() const { return m_Owner; }
    bool IsDaily() const { return m_Daily; }
    StockAvatar& Avatar() { return *m_Avatar; }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(const int& stockId) override;
    void OnClose(bool isShutdown, std::any userData) override;

  private:
    void OnIcon();
    void OnBuy();
    void OnSell();
    void OnWatch();
    void OnClaim();
    void OnOrder();
    void OnManage();
    void OnBack() { Close(); }
    void OnIntraday();
    void OnDaily();

    void ClearShown();
    // Shows one copy of `prefab` per entry of `rows` (the copy's properties) in `container`;
    // `upwards` stacks them from the bottom.
    void FillRows(const ui::Prefab<PlainRow>& prefab, const ui::Node& container, const QList<QVariantMap>& rows,
                  bool upwards);
    void StyleChart();
    void StyleCandles();
    void FillChart();
    void FillCandles(const CandleData& data);
    void PlaceCandlePlots();
    // The player's shares of the word, on a server with the market extension.
    void FillPosition();
    void ShowDaily(bool daily);
    void FillBook();
    void UpdateWatchButton();
    // Buy, sell and claim drawn available only where they would act; their taps say why otherwise.
    void ShowAvailableActions();
    // While open, a cancelled order of this word loads it again.
    void ListenForOrders();
    void StopListening();
    void OnOrdersChanged(const fw::GameEventArgs& args);

    ui::Image imgIcon{this, "Scroll/Content/Header/Icon/Image"};
    ui::Label txtGlyph{this, "Scroll/Content/Header/Icon/Glyph"};
    ui::Label txtName{this, "Scroll/Content/Header/Name"};
    ui::Label txtDescription{this, "Scroll/Content/Header/Description"};
    ui::Label txtCode{this, "Scroll/Content/Header/Code"};
    ui::Label txtStatus{this, "Scroll/Content/Header/Status"};
    ui::Node attributesContainer{this, "Scroll/Content/Quote/Attributes"};
    ui::Node sellPricesContainer{this, "Scroll/Content/Book/Sell"};
    ui::Node buyPricesContainer{this, "Scroll/Content/Book/Buy"};
    ui::Label txtSpread{this, "Scroll/Content/Book/Spread/Text"};
    ui::Label txtStartPrice{this, "Scroll/Content/Quote/Price"};
    ui::Label txtChange{this, "Scroll/Content/Quote/Change"};
    ui::Node progress{this, "Scroll/Content/Quote/Progress"};
    ui::Label txtProgress{this, "Scroll/Content/Quote/Progress/Text"};
    ui::Node chart{this, "Scroll/Content/ChartCard/Chart"};
    ui::Node chartEmpty{this, "Scroll/Content/ChartCard/ChartEmpty"};
    ui::Node candleChart{this, "Scroll/Content/ChartCard/Candles"};
    ui::Node volumeChart{this, "Scroll/Content/ChartCard/Volume"};
    ui::Label txtVolume{this, "Scroll/Content/ChartCard/Volume/Caption"};
    ui::Button btnIntraday{this, "Scroll/Content/ChartCard/Modes/Intraday", ZISHI_HANDLER(StockDetailForm, OnIntraday)};
    ui::Button btnDaily{this, "Scroll/Content/ChartCard/Modes/Daily", ZISHI_HANDLER(StockDetailForm, OnDaily)};
    ui::Node positionCard{this, "Scroll/Content/Position"};
    ui::Label txtPositionAmount{this, "Scroll/Content/Position/Row/Amount/Value"};
    ui::Label txtPositionCost{this, "Scroll/Content/Position/Row/Cost/Value"};
    ui::Node positionProfit{this, "Scroll/Content/Position/Row/Profit"};
    ui::Label txtPositionProfit{this, "Scroll/Content/Position/Row/Profit/Value"};
    ui::Label txtPositionPercent{this, "Scroll/Content/Position/Row/ProfitPercent/Value"};
    ui::Node scroll{this, "Scroll"};
    ui::Button btnIcon{this, "Scroll/Content/Header/Icon", ZISHI_HANDLER(StockDetailForm, OnIcon)};
    ui::Button btnBuy{this, "Bottom/1", ZISHI_HANDLER(StockDetailForm, OnBuy)};
    ui::Button btnSell{this, "Bottom/2", ZISHI_HANDLER(StockDetailForm, OnSell)};
    ui::Button btnOrder{this, "Bottom/3", ZISHI_HANDLER(StockDetailForm, OnOrder)};
    ui::Button btnClaim{this, "Bottom/4", ZISHI_HANDLER(StockDetailForm, OnClaim)};
    ui::Button btnBack{this, "Top/1", ZISHI_HANDLER(StockDetailForm, OnBack)};
    ui::Button btnWatch{this, "Top/Watch", ZISHI_HANDLER(StockDetailForm, OnWatch)};
    ui::Button btnRefresh{this, "Top/Refresh", ZISHI_HANDLER(StockDetailForm, OnRefresh)};
    ui::Button btnManage{this, "Scroll/Content/Header/Manage", ZISHI_HANDLER(StockDetailForm, OnManage)};
    ui::Prefab<PlainRow> attributeRow{this, "AttributeRow"};
    ui::Prefab<PlainRow> bookRow{this, "OrderBookRow"};

    int id = 0;
    StockDetail stock;
    std::unique_ptr<StockAvatar> m_Avatar;
    bool m_Loaded = false;
    bool m_Owner = false;
    bool m_Daily = false;
    QPointer<fw::EventComponent> m_Events;
    int m_OrdersToken = 0;
};
