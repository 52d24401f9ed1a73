#pragma once

#include "main.pb.h"
#include "market_ext.pb.h"
#include "trading/IntradayChart.h"
#include "ui/Elements.h"
#include "ui/Property.h"
#include "ui/UGuiComponent.h"

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QVariantList>

#include <utility>

#include <cstdint>
#include <optional>

QT_BEGIN_NAMESPACE
class QAbstractSeries;
class QLineSeries;
QT_END_NAMESPACE

// The word's price chart, Qt Charts under the theme's look: the day's trades as a line against the
// clock over the previous close (drawn whenever the word trades) and, on a server with the market
// extension, daily candles with their wicks over their volume, dated; both on round marks. The
// switch back to the line is the panel's; the switch to the candles is the form's "Modes/Daily"
// button, which asks for them and hands them to ShowDaily.
class StockChartPanel : public UGuiComponent
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;
    using Candles = zishi::ext::v1::Candles;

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
        ChartScale::Prices prices; // raw money: round marks around the days' range
        int64_t maxVolume = 0;
        // A few days' dates under the candles: where each stands (0 to 1 across) and its text.
        QList<std::pair<double, QString>> dayMarks;
    };
    // `dayLengthMs`, when known, tells calendar days (dated "12/30") from short game days (dated by
    // when they began, "14:30").
    static CandleData BuildCandles(const Candles& reply, int64_t dayLengthMs = 0);
    // How many dates stand under the candles at most.
    static constexpr int DayMarks = 4;
    // How many game days of candles the chart shows.
    static constexpr int CandleDays = 60;

    // Any series of a chart of the layout by its name, or null.
    static QAbstractSeries* FindSeries(QQuickItem* chart, const QString& name);
    // A line series of the layout's chart by its name ("serie1"), or null.
    static QLineSeries* ChartSeries(QQuickItem* chart, const QString& name);

    // Empty, on the day's trades, the switch shown as the server allows.
    void Clear();
    // The day's trades of a loaded word, coloured by its change while it trades; `day` is the game
    // day the server says runs now, none where it does not say.
    void Show(const StockDetail& detail, std::optional<IntradayChart::Day> day = std::nullopt);
    // The line over its previous close (drawn while the word `trades`), in the colour of `trend`.
    void ShowIntraday(const IntradayChart::Data& data, bool trades, int trend);
    // The daily candles of the reply, shown instead of the line.
    void ShowDaily(const Candles& reply, int64_t dayLengthMs = 0);
    void ShowCandles(const CandleData& data);
    bool IsDaily() const { return m_Daily; }

  protected:
    void OnAttached() override;

  private:
    void OnIntraday();
    void SetDaily(bool daily);
    void StyleLine();
    void StyleCandles();
    void PlaceCandlePlots();
    void PlaceLineMarks();

    ui::Node chart{this, "Chart"};
    ui::Node chartEmpty{this, "ChartEmpty"};
    ui::Node candleChart{this, "Candles"};
    ui::Node volumeChart{this, "Volume"};
    ui::Label txtVolume{this, "Volume/Caption"};
    ui::Button btnIntraday{this, "Modes/Intraday", ZISHI_HANDLER(StockChartPanel, OnIntraday)};
    ui::Property<int> trend{this, "", "trend"};
    ui::Property<bool> extension{this, "", "extension"};
    ui::Property<bool> daily{this, "", "daily"};
    ui::Property<double> chartGutter{this, "", "chartGutter"};
    ui::Property<QRectF> volumePlotArea{this, "Volume", "plotArea"};
    ui::Property<QVariantList> timeMarks{this, "", "timeMarks"};
    ui::Property<double> lineLeft{this, "", "lineLeft"};
    ui::Property<double> lineWidth{this, "", "lineWidth"};
    ui::Property<double> closeY{this, "", "closeY"};
    ui::Label txtPrevClose{this, "PrevCloseLabel"};
    ui::Property<double> candleWidth{this, "", "candleWidth"};
    ui::Property<QVariantList> dayMarks{this, "", "dayMarks"};

    bool m_IntradayEmpty = true;
    // The previous close as a fraction of the price scale from its top, while it is drawn.
    std::optional<double> m_CloseAt;
    bool m_Daily = false;
};
