#pragma once

#include "main.pb.h"
#include "market_ext.pb.h"
#include "ui/Elements.h"
#include "ui/Property.h"
#include "ui/UGuiComponent.h"

#include <QList>
#include <QPointF>
#include <QStringList>

#include <cstdint>
#include <optional>

QT_BEGIN_NAMESPACE
class QAbstractSeries;
class QLineSeries;
QT_END_NAMESPACE

// The word's price chart, Qt Charts under the theme's look: the day's trades as a line over the
// previous close and, on a server with the market extension, daily candles over their volume. The
// switch back to the line is the panel's; the switch to the candles is the form's "Modes/Daily"
// button, which asks for them and hands them to ShowDaily.
class StockChartPanel : public UGuiComponent
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;
    using Candles = zishi::ext::v1::Candles;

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
    static CandleData BuildCandles(const Candles& reply);
    // How many game days of candles the chart shows.
    static constexpr int CandleDays = 60;

    // Any series of a chart of the layout by its name, or null.
    static QAbstractSeries* FindSeries(QQuickItem* chart, const QString& name);
    // A line series of the layout's chart by its name ("serie1"), or null.
    static QLineSeries* ChartSeries(QQuickItem* chart, const QString& name);

    // Empty, on the day's trades, the switch shown as the server allows.
    void Clear();
    // The day's trades of a loaded word, coloured by its change while it trades.
    void Show(const StockDetail& detail);
    // The line of the day's prices in currency units, and the previous close it is measured from
    // (none while the word does not trade); the colour of `trend`.
    void ShowIntraday(const ChartData& data, std::optional<double> previousClose, int trend);
    // The daily candles of the reply, shown instead of the line.
    void ShowDaily(const Candles& reply);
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

    bool m_IntradayEmpty = true;
    bool m_Daily = false;
};
