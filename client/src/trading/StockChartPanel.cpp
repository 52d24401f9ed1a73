#include "trading/StockChartPanel.h"

#include "data/MoneyUtility.h"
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

// The price scale is the chrome of either chart: faint rules and small grey figures.
void StylePriceAxis(QValueAxis* y)
{
    if (!y)
        return;
    const Theme* theme = Theme::Instance();
    QFont font(theme->FontFamily());
    font.setPixelSize(theme->MinText());
    y->setLabelsFont(font);
    y->setLabelsColor(theme->Secondary());
    // A rule as thick as a divider, which survives the phone's scale.
    y->setGridLinePen(QPen(theme->Divider(), theme->DividerWidth()));
    y->setLineVisible(false);
    y->setMinorGridLineVisible(false);
    y->setShadesVisible(false);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setLabelFormat(QStringLiteral("%.3f"));
}

// Each setter lays the axis out at once, with a text item for every mark, so the order matters:
// a wide new range under the old fine step (or a fine new step over the old wide range) would
// build thousands of labels for one frame, and the heap keeps their high-water mark.
void SetMarks(QValueAxis* axis, double min, double max, double anchor, double interval)
{
    const double oldSpan = axis->max() - axis->min();
    const double oldInterval = axis->tickInterval();
    const bool rangeFirst = oldInterval <= 0 || interval <= 0 || (max - min) / oldInterval <= oldSpan / interval;
    if (rangeFirst)
        axis->setRange(min, max);
    else
        axis->setTickInterval(interval);
    axis->setTickAnchor(anchor);
    if (rangeFirst)
        axis->setTickInterval(interval);
    else
        axis->setRange(min, max);
}

// The axis on the round marks of `scale`, with no more decimals than its step needs.
void SetPriceScale(QValueAxis* y, const ChartScale::Prices& scale)
{
    if (!y)
        return;
    SetMarks(y, double(scale.min) * 0.001, double(scale.max) * 0.001, double(scale.min) * 0.001,
             double(scale.step) * 0.001);
    const int decimals = scale.step % 100 == 0 ? 1 : scale.step % 10 == 0 ? 2 : 3;
    y->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

// Where each mark stands across the chart and its text, for the layout's labels under it.
QVariantList Marks(const QList<std::pair<double, QString>>& marks)
{
    QVariantList list;
    for (const auto& [at, text] : marks)
        list.append(QVariantMap{{QStringLiteral("at"), at}, {QStringLiteral("text"), text}});
    return list;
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

StockChartPanel::CandleData StockChartPanel::BuildCandles(const Candles& reply, int64_t dayLengthMs)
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
    // Round marks with a little room, so no wick touches the frame.
    const int64_t room = std::max<int64_t>(1, (highest - lowest) / 20);
    data.prices = ChartScale::PriceScale(lowest - room, highest + room);

    // A few dates: the first day, the last and evenly between, each under the middle of its candle.
    const int count = reply.candles_size();
    const int64_t first = reply.candles(0).time_ms(), last = reply.candles(count - 1).time_ms();
    if (dayLengthMs <= 0)
        for (int i = 1; i < count; ++i) {
            const int64_t gap = reply.candles(i).time_ms() - reply.candles(i - 1).time_ms();
            if (gap > 0 && (dayLengthMs <= 0 || gap < dayLengthMs))
                dayLengthMs = gap;
        }
    const bool spansDays = last - first >= 24LL * 3600 * 1000;
    const int marks = std::min(count, DayMarks);
    for (int m = 0; m < marks; ++m) {
        const int index = marks == 1 ? 0 : int(std::lround(double(m) * (count - 1) / (marks - 1)));
        const auto& candle = reply.candles(index);
        const QString text = candle.time_ms() > 0 ? ChartScale::DayLabel(candle.time_ms(), dayLengthMs, spansDays)
                                                  : QString::number(candle.day());
        data.dayMarks.append({(index + 0.5) / count, text});
    }
    return data;
}

void StockChartPanel::OnAttached()
{
    StyleLine();
    StyleCandles();
    engine::SignalRelay::Connect(candleChart.Item(), "plotAreaChanged(QRectF)", [this] { PlaceCandlePlots(); });
    engine::SignalRelay::Connect(chart.Item(), "plotAreaChanged(QRectF)", [this] { PlaceLineMarks(); });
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
    // The time axis is its faint rules on the round marks; the layout writes their times under it.
    if (QValueAxis* x = FirstAxis(series, Qt::Horizontal)) {
        x->setLabelsVisible(false);
        x->setLineVisible(false);
        x->setMinorGridLineVisible(false);
        x->setShadesVisible(false);
        x->setGridLinePen(QPen(Theme::Instance()->Divider(), Theme::Instance()->DividerWidth()));
        x->setTickType(QValueAxis::TicksDynamic);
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
    m_CloseAt.reset();
    txtPrevClose.SetText(QString());
    trend.Set(0);
    extension.Set(StockFigures::MarketExtension());
    SetDaily(false);
    ShowCandles({});
}

void StockChartPanel::Show(const StockDetail& detail, std::optional<IntradayChart::Day> day)
{
    const auto& info = detail.stock();
    const bool tradable = StockFigures::IsTradable(info.status());
    ShowIntraday(IntradayChart::Build(detail, day), tradable, tradable ? StockFigures::Trend(info.change()) : 0);
}

void StockChartPanel::ShowIntraday(const IntradayChart::Data& data, bool trades, int lineTrend)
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
    QValueAxis* x = FirstAxis(series, Qt::Horizontal);
    // A word that trades always shows its previous close and the scale around it, trades today or
    // not; one that does not yet trade has nothing to measure, and an empty history keeps the range.
    const bool scaled = trades || !m_IntradayEmpty;
    if (y)
        y->setVisible(scaled);
    if (x)
        x->setVisible(scaled && data.byTime);
    QList<std::pair<double, QString>> times;
    if (!scaled) {
        series->clear();
        timeMarks.Set({});
        return;
    }
    if (x) {
        if (data.byTime && !data.times.ticks.isEmpty())
            SetMarks(x, data.from, data.to, double(data.times.ticks.front()), double(data.times.step));
        else
            x->setRange(data.from, data.to);
    }
    SetPriceScale(y, data.prices);
    // One replace draws once; appending point by point would lay the chart out 240 times.
    series->replace(data.points);
    m_CloseAt.reset();
    txtPrevClose.SetText(QString());
    if (close && trades) {
        close->replace({QPointF(data.from, data.previousClose), QPointF(data.to, data.previousClose)});
        const double span = double(std::max<int64_t>(1, data.prices.max - data.prices.min)) * 0.001;
        m_CloseAt = (double(data.prices.max) * 0.001 - data.previousClose) / span;
        txtPrevClose.SetText(Loc::Translate(QStringLiteral("Form.StockDetail.PrevClose"),
                                            {MoneyUtility::GetString(qRound64(data.previousClose * 1000))}));
    }
    if (data.byTime)
        for (const int64_t tick : data.times.ticks)
            times.append(
                {(double(tick) - data.from) / std::max(1.0, data.to - data.from), ChartScale::TimeLabel(tick)});
    timeMarks.Set(Marks(times));
    PlaceLineMarks();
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

void StockChartPanel::ShowDaily(const Candles& reply, int64_t dayLengthMs)
{
    const CandleData data = BuildCandles(reply, dayLengthMs);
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
    candleWidth.Set(area.width());
    volumePlotArea.Set(QRectF(area.x(), edge * 2, area.width(), std::max(1.0, volume->height() - edge * 3)));
}

void StockChartPanel::PlaceLineMarks()
{
    // The times under the line stand where its plot, sized to the price labels, puts them.
    if (QQuickItem* line = chart.Item()) {
        const QRectF area = line->property("plotArea").toRectF();
        lineLeft.Set(area.x());
        lineWidth.Set(area.width());
        if (m_CloseAt)
            closeY.Set(area.y() + *m_CloseAt * area.height());
    }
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
            SetPriceScale(prices, data.prices);
    }
    QList<QCandlestickSet*> sets;
    sets.reserve(data.days.size());
    // A day that closed where it opened has no body, and the chart draws nothing for a body of no
    // height: such a day gets the thinnest body that shows.
    const double thinnest = double(data.prices.max - data.prices.min) * 0.001 * 0.008;
    for (qsizetype i = 0; i < data.days.size(); ++i) {
        const CandleData::Day& day = data.days[i];
        const double close = std::abs(day.close - day.open) < thinnest ? day.open + thinnest : day.close;
        auto* set = new QCandlestickSet(day.open, std::max(day.high, close), day.low, close, double(i));
        // The wick in the body's colour, as players of Chinese markets read a candle, and thick
        // enough to survive the phone's scale.
        const QColor colour = day.rising ? theme->Rising() : theme->Falling();
        set->setBrush(colour);
        set->setPen(QPen(colour, theme->BorderWidth()));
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
    dayMarks.Set(Marks(data.dayMarks));
    txtVolume.SetText(data.days.isEmpty() ? QString()
                                          : Loc::Translate(QStringLiteral("Form.StockDetail.VolumeLine"),
                                                           {NumberUtility::GetString(data.maxVolume)}));
}
