#include "trading/StockChartPanel.h"

#include "data/NumberUtility.h"
#include "engine/Log.h"
#include "engine/SignalRelay.h"
#include "trading/StockFigures.h"
#include "ui/Loc.h"
#include "ui/Theme.h"

#include <QFont>
#include <QPen>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCandlestickSeries>
#include <QtCharts/QCandlestickSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QValueAxis* FirstAxis(QAbstractSeries* series, Qt::Orientation orientation)
{
    if (!series)
        return nullptr;
    for (QAbstractAxis* axis : series->attachedAxes())
        if (axis->orientation() == orientation)
            if (auto* value = qobject_cast<QValueAxis*>(axis))
                return value;
    return nullptr;
}

// The price scale is the only chrome of either chart: faint rules and small grey figures.
void StylePriceAxis(QValueAxis* y)
{
    if (!y)
        return;
    const Theme* theme = Theme::Instance();
    QFont font(theme->FontFamily());
    font.setPixelSize(theme->MinText());
    y->setLabelsFont(font);
    y->setLabelsColor(theme->Secondary());
    y->setGridLineColor(theme->Divider());
    y->setLineVisible(false);
    y->setMinorGridLineVisible(false);
    y->setShadesVisible(false);
    y->setTickCount(5);
    y->setLabelFormat(QStringLiteral("%.3f"));
}

void HideAxes(QAbstractSeries* series, Qt::Orientations which)
{
    if (!series)
        return;
    for (QAbstractAxis* axis : series->attachedAxes())
        if (which.testFlag(axis->orientation())) {
            axis->setVisible(false);
            axis->setGridLineVisible(false);
            axis->setLineVisible(false);
        }
}

} // namespace

QAbstractSeries* StockChartPanel::FindSeries(QQuickItem* chart, const QString& name)
{
    QAbstractSeries* series = nullptr;
    if (!chart || !QMetaObject::invokeMethod(chart, "series", Qt::DirectConnection,
                                             Q_RETURN_ARG(QAbstractSeries*, series), Q_ARG(QString, name)))
        return nullptr;
    return series;
}

QLineSeries* StockChartPanel::ChartSeries(QQuickItem* chart, const QString& name)
{
    return qobject_cast<QLineSeries*>(FindSeries(chart, name));
}

StockChartPanel::ChartData StockChartPanel::BuildChart(const StockDetail& detail)
{
    ChartData chart;
    if (detail.pricelist_size() == 0)
        return chart;
    int64_t lowest = std::numeric_limits<int64_t>::max();
    int64_t highest = 0;
    chart.points.reserve(detail.pricelist_size());
    for (int i = 0; i < detail.pricelist_size(); ++i) {
        const int64_t price = detail.pricelist(i).price();
        chart.points.append(QPointF(i, double(price) * 0.001));
        lowest = std::min(lowest, price);
        highest = std::max(highest, price);
    }
    // Single precision, as the axis holds its range.
    chart.yMin = lowest >= 10 ? double(float(double(lowest - 10) * 0.001)) : 0.0;
    chart.yMax = double(float(double(highest + 10) * 0.001));
    return chart;
}

StockChartPanel::CandleData StockChartPanel::BuildCandles(const Candles& reply)
{
    CandleData data;
    if (reply.candles_size() == 0)
        return data;
    int64_t lowest = std::numeric_limits<int64_t>::max();
    int64_t highest = std::numeric_limits<int64_t>::min();
    for (const auto& candle : reply.candles()) {
        // A wick drawn from the body's ends even if a server's high or low fell inside it.
        const int64_t high = std::max({candle.high(), candle.open(), candle.close()});
        const int64_t low = std::min({candle.low(), candle.open(), candle.close()});
        CandleData::Day day;
        day.open = double(candle.open()) * 0.001;
        day.close = double(candle.close()) * 0.001;
        day.high = double(high) * 0.001;
        day.low = double(low) * 0.001;
        day.rising = candle.close() >= candle.open();
        data.days.append(day);
        data.categories.append(QString::number(candle.day()));
        const double volume = double(std::max<int64_t>(0, candle.volume()));
        data.risingVolume.append(day.rising ? volume : 0.0);
        data.fallingVolume.append(day.rising ? 0.0 : volume);
        data.maxVolume = std::max(data.maxVolume, candle.volume());
        lowest = std::min(lowest, low);
        highest = std::max(highest, high);
    }
    // Room of a tenth of the span (at least a hundredth of a unit) above and below, never below 0.
    const int64_t room = std::max<int64_t>(10, (highest - lowest) / 10);
    data.yMin = double(std::max<int64_t>(0, lowest - room)) * 0.001;
    data.yMax = double(highest + room) * 0.001;
    return data;
}

void StockChartPanel::OnAttached()
{
    StyleLine();
    StyleCandles();
    engine::SignalRelay::Connect(candleChart.Item(), "plotAreaChanged(QRectF)", [this] { PlaceCandlePlots(); });
}

void StockChartPanel::StyleLine()
{
    QLineSeries* series = ChartSeries(chart.Item(), QStringLiteral("serie1"));
    if (!series) {
        Log::Error(QStringLiteral("StockChartPanel: the chart has no series 'serie1'."));
        return;
    }
    QPen line = series->pen();
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    series->setPen(line);
    if (QLineSeries* close = ChartSeries(chart.Item(), QStringLiteral("PrevClose"))) {
        QPen dashed = close->pen();
        dashed.setStyle(Qt::DashLine);
        close->setPen(dashed);
    }
    // No frame and no time axis.
    if (QValueAxis* x = FirstAxis(series, Qt::Horizontal)) {
        x->setVisible(false);
        x->setGridLineVisible(false);
    }
    StylePriceAxis(FirstAxis(series, Qt::Vertical));
}

void StockChartPanel::StyleCandles()
{
    auto* candles = qobject_cast<QCandlestickSeries*>(FindSeries(candleChart.Item(), QStringLiteral("candles")));
    if (!candles) {
        Log::Error(QStringLiteral("StockChartPanel: the candle chart has no series 'candles'."));
        return;
    }
    candles->setMaximumColumnWidth(Theme::Instance()->Spacing());
    candles->setMinimumColumnWidth(2);
    StylePriceAxis(FirstAxis(candles, Qt::Vertical));
    HideAxes(candles, Qt::Horizontal);
    HideAxes(FindSeries(volumeChart.Item(), QStringLiteral("volume")), Qt::Horizontal | Qt::Vertical);
}

void StockChartPanel::Clear()
{
    m_IntradayEmpty = true;
    if (QLineSeries* series = ChartSeries(chart.Item(), QStringLiteral("serie1")))
        series->clear();
    if (QLineSeries* close = ChartSeries(chart.Item(), QStringLiteral("PrevClose")))
        close->clear();
    chartEmpty.SetVisible(false);
    trend.Set(0);
    extension.Set(StockFigures::MarketExtension());
    SetDaily(false);
    ShowCandles({});
}

void StockChartPanel::Show(const StockDetail& detail)
{
    const auto& info = detail.stock();
    const bool tradable = StockFigures::IsTradable(info.status());
    ShowIntraday(BuildChart(detail),
                 tradable ? std::optional(double(StockFigures::PreviousClose(info)) * 0.001) : std::nullopt,
                 tradable ? StockFigures::Trend(info.change()) : 0);
}

void StockChartPanel::ShowIntraday(const ChartData& data, std::optional<double> previousClose, int lineTrend)
{
    trend.Set(lineTrend);
    QLineSeries* series = ChartSeries(chart.Item(), QStringLiteral("serie1"));
    QLineSeries* close = ChartSeries(chart.Item(), QStringLiteral("PrevClose"));
    if (!series)
        return;
    m_IntradayEmpty = data.points.isEmpty();
    chartEmpty.SetVisible(m_IntradayEmpty);
    if (close)
        close->clear();
    QValueAxis* y = FirstAxis(series, Qt::Vertical);
    // An empty history keeps the range as it was, but a scale with nothing on it is not shown.
    if (y)
        y->setVisible(!m_IntradayEmpty);
    if (m_IntradayEmpty) {
        series->clear();
        return;
    }
    const double last = double(data.points.size() - 1);
    if (QValueAxis* x = FirstAxis(series, Qt::Horizontal))
        x->setRange(0, std::max(1.0, last));
    if (y)
        y->setRange(data.yMin, data.yMax);
    // One replace draws once; appending point by point would lay the chart out 240 times.
    series->replace(data.points);
    if (close && previousClose)
        close->replace({QPointF(0, *previousClose), QPointF(std::max(1.0, last), *previousClose)});
}

void StockChartPanel::SetDaily(bool on)
{
    m_Daily = on;
    daily.Set(on);
}

void StockChartPanel::OnIntraday()
{
    if (!m_Daily)
        return;
    SetDaily(false);
    chartEmpty.SetVisible(m_IntradayEmpty);
}

void StockChartPanel::ShowDaily(const Candles& reply)
{
    const CandleData data = BuildCandles(reply);
    ShowCandles(data);
    SetDaily(true);
    chartEmpty.SetVisible(data.days.isEmpty());
}

void StockChartPanel::PlaceCandlePlots()
{
    QQuickItem* candles = candleChart.Item();
    QQuickItem* volume = volumeChart.Item();
    if (!candles || !volume)
        return;
    // The candle chart sizes its plot to its price labels; the volume below has none, so it takes
    // the same left edge and width, and a day's bar stands under its candle.
    const QRectF area = candles->property("plotArea").toRectF();
    if (area.width() <= 0)
        return;
    const double edge = Theme::Instance()->SpacingSmall() / 2.0;
    chartGutter.Set(area.x());
    volumePlotArea.Set(QRectF(area.x(), edge * 2, area.width(), std::max(1.0, volume->height() - edge * 3)));
}

void StockChartPanel::ShowCandles(const CandleData& data)
{
    const Theme* theme = Theme::Instance();
    auto* candles = qobject_cast<QCandlestickSeries*>(FindSeries(candleChart.Item(), QStringLiteral("candles")));
    auto* volume = qobject_cast<QStackedBarSeries*>(FindSeries(volumeChart.Item(), QStringLiteral("volume")));
    if (!candles || !volume)
        return;
    candles->clear();
    QBarCategoryAxis* candleDays = nullptr;
    for (QAbstractAxis* axis : candles->attachedAxes())
        if (auto* category = qobject_cast<QBarCategoryAxis*>(axis))
            candleDays = category;
    QValueAxis* prices = FirstAxis(candles, Qt::Vertical);
    if (candleDays)
        candleDays->setCategories(data.categories);
    if (prices) {
        prices->setVisible(!data.days.isEmpty());
        if (!data.days.isEmpty())
            prices->setRange(data.yMin, data.yMax);
    }
    QList<QCandlestickSet*> sets;
    sets.reserve(data.days.size());
    // A day that closed where it opened has no body, and the chart draws nothing for a body of no
    // height: such a day gets the thinnest body that shows.
    const double thinnest = (data.yMax - data.yMin) * 0.008;
    for (qsizetype i = 0; i < data.days.size(); ++i) {
        const CandleData::Day& day = data.days[i];
        const double close = std::abs(day.close - day.open) < thinnest ? day.open + thinnest : day.close;
        auto* set = new QCandlestickSet(day.open, std::max(day.high, close), day.low, close, double(i));
        // The wick in the body's colour, as players of Chinese markets read a candle.
        const QColor colour = day.rising ? theme->Rising() : theme->Falling();
        set->setBrush(colour);
        set->setPen(QPen(colour, std::max(1, theme->BorderWidth() / 2)));
        sets.append(set);
    }
    // One append lays the chart out once.
    candles->append(sets);

    const QList<QBarSet*> bars = volume->barSets();
    if (bars.size() >= 2) {
        bars[0]->remove(0, bars[0]->count());
        bars[1]->remove(0, bars[1]->count());
        bars[0]->append(data.risingVolume);
        bars[1]->append(data.fallingVolume);
    }
    for (QAbstractAxis* axis : volume->attachedAxes()) {
        if (auto* category = qobject_cast<QBarCategoryAxis*>(axis))
            category->setCategories(data.categories);
        else if (auto* value = qobject_cast<QValueAxis*>(axis))
            value->setRange(0, double(std::max<int64_t>(1, data.maxVolume)) * 1.05);
    }
    PlaceCandlePlots();
    txtVolume.SetText(data.days.isEmpty() ? QString()
                                          : Loc::Translate(QStringLiteral("Form.StockDetail.VolumeLine"),
                                                           {NumberUtility::GetString(data.maxVolume)}));
}
