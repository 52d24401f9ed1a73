#include "trading/StockDetailForm.h"

#include "ResultCode.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "data/LocalizationUtil.h"
#include "data/MoneyUtility.h"
#include "data/NumberUtility.h"
#include "engine/Log.h"
#include "engine/SignalRelay.h"
#include "framework/EventComponent.h"
#include "framework/LocalizationComponent.h"
#include "lists/ListProviders.h"
#include "lists/OrdersChangedEventArgs.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "ui/Dispatch.h"
#include "ui/Loc.h"
#include "ui/Theme.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UIExtension.h"

#include <QFont>
#include <QPen>
#include <QPointer>
#include <QTimer>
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
#include <stdexcept>

namespace {

const QString NotHoldingText = QStringLiteral("你没有持股该文字！");

RpcComponent& Rpc()
{
    if (!GameEntry::RpcComponent)
        throw std::runtime_error("the RPC component is missing");
    return *GameEntry::RpcComponent;
}

QString Localized(const QString& key, const QVariantList& args = {})
{
    if (!GameEntry::Localization)
        return key;
    return args.isEmpty() ? GameEntry::Localization->GetString(key)
                          : GameEntry::Localization->GetStringWithArgs(key, args);
}

void ShowError(int code)
{
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->ShowError(code);
}

int Sign(int64_t value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

QLineSeries* Series(QQuickItem* chart, const QString& name)
{
    return StockDetailForm::ChartSeries(chart, name);
}

bool HasExtension()
{
    const GameDataComponent* data = GameEntry::GameData;
    return data && data->marketExtension && GameEntry::RpcComponent;
}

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

} // namespace

QAbstractSeries* StockDetailForm::FindSeries(QQuickItem* chart, const QString& name)
{
    QAbstractSeries* series = nullptr;
    if (!chart || !QMetaObject::invokeMethod(chart, "series", Qt::DirectConnection,
                                             Q_RETURN_ARG(QAbstractSeries*, series), Q_ARG(QString, name)))
        return nullptr;
    return series;
}

QLineSeries* StockDetailForm::ChartSeries(QQuickItem* chart, const QString& name)
{
    return qobject_cast<QLineSeries*>(FindSeries(chart, name));
}

StockDetailForm::CandleData StockDetailForm::BuildCandles(const zishi::ext::v1::Candles& reply)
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

StockDetailForm::ChartData StockDetailForm::BuildChart(const StockDetail& detail)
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

QString StockDetailForm::CodeLine(int id)
{
    // A negative id keeps its sign in front of the padding, as a D6 format prints it.
    const QString digits = QString::number(qAbs(qint64(id))).rightJustified(6, QLatin1Char('0'));
    return QStringLiteral("代码：") + (id < 0 ? QStringLiteral("-") : QString()) + digits;
}

bool StockDetailForm::IsTradable(int status)
{
    return status == 4 || status == 5;
}

bool StockDetailForm::IsClaimable(int status)
{
    return status == 1 || status == 3 || status == 5;
}

void StockDetailForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    m_Avatar = std::make_unique<StockAvatar>();
    m_Avatar->SetImage(&imgIcon, QUrl());
    StyleChart();
    StyleCandles();
    engine::SignalRelay::Connect(candleChart.Item(), "plotAreaChanged(QRectF)", [this] { PlaceCandlePlots(); });
}

void StockDetailForm::StyleCandles()
{
    const Theme* theme = Theme::Instance();
    auto* candles = qobject_cast<QCandlestickSeries*>(FindSeries(candleChart.Item(), QStringLiteral("candles")));
    if (!candles) {
        Log::Error(QStringLiteral("StockDetailForm: the candle chart has no series 'candles'."));
        return;
    }
    candles->setMaximumColumnWidth(theme->Spacing());
    candles->setMinimumColumnWidth(2);
    // The same scale as the line chart: faint rules and small grey figures, nothing else.
    if (QValueAxis* y = FirstAxis(candles, Qt::Vertical)) {
        QFont font(theme->FontFamily());
        font.setPixelSize(theme->MinText());
        y->setLabelsFont(font);
        y->setLabelsColor(theme->Secondary());
        y->setGridLineColor(theme->Divider());
        y->setLineVisible(false);
        y->setMinorGridLineVisible(false);
        y->setShadesVisible(false);
        y->setLabelFormat(QStringLiteral("%.3f"));
        y->setTickCount(5);
    }
    for (QAbstractAxis* axis : candles->attachedAxes())
        if (axis->orientation() == Qt::Horizontal) {
            axis->setVisible(false);
            axis->setGridLineVisible(false);
            axis->setLineVisible(false);
        }
    if (auto* volume = qobject_cast<QStackedBarSeries*>(FindSeries(volumeChart.Item(), QStringLiteral("volume"))))
        for (QAbstractAxis* axis : volume->attachedAxes()) {
            axis->setVisible(false);
            axis->setGridLineVisible(false);
            axis->setLineVisible(false);
        }
}

void StockDetailForm::StyleChart()
{
    QLineSeries* series = Series(chart.Item(), QStringLiteral("serie1"));
    if (!series) {
        Log::Error(QStringLiteral("StockDetailForm: the chart has no series 'serie1'."));
        return;
    }
    const Theme* theme = Theme::Instance();
    QPen line = series->pen();
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    series->setPen(line);
    if (QLineSeries* close = Series(chart.Item(), QStringLiteral("PrevClose"))) {
        QPen dashed = close->pen();
        dashed.setStyle(Qt::DashLine);
        close->setPen(dashed);
    }
    // The price scale is the only chrome: faint rules and small grey figures, no frame, no time axis.
    if (QValueAxis* x = FirstAxis(series, Qt::Horizontal)) {
        x->setVisible(false);
        x->setGridLineVisible(false);
    }
    if (QValueAxis* y = FirstAxis(series, Qt::Vertical)) {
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
}

void StockDetailForm::OnOpen(const int& stockId)
{
    id = stockId;
    // Nothing of a word shown before may stand for this one, whether or not the load succeeds.
    stock.Clear();
    m_Loaded = false;
    m_Owner = false;
    m_Daily = false;
    m_Avatar->Release();
    ClearShown();
    if (QQuickItem* view = scroll.Item())
        view->setProperty("contentY", 0);
    ListenForOrders();
    Dispatch::Run("StockDetailForm.OnRefresh", [this] { OnRefresh(); });
}

void StockDetailForm::OnClose(bool isShutdown, std::any userData)
{
    // Only a close frees the picture: the forms this one opens cover it, and it shows again after.
    if (m_Avatar)
        m_Avatar->Release();
    StopListening();
    UGuiForm::OnClose(isShutdown, std::move(userData));
}

StockDetailForm::~StockDetailForm()
{
    StopListening();
}

void StockDetailForm::ListenForOrders()
{
    if (m_OrdersToken || !GameEntry::Event)
        return;
    m_Events = GameEntry::Event;
    m_OrdersToken = m_Events->Subscribe(OrdersChangedEventArgs::EventId,
                                        [this](QObject*, const fw::GameEventArgs& args) { OnOrdersChanged(args); });
}

void StockDetailForm::StopListening()
{
    if (m_OrdersToken && m_Events)
        m_Events->Unsubscribe(OrdersChangedEventArgs::EventId, m_OrdersToken);
    m_OrdersToken = 0;
}

void StockDetailForm::OnOrdersChanged(const fw::GameEventArgs& args)
{
    // Until the word has loaded its name is not known, and there is nothing stale to replace.
    const auto& changed = static_cast<const OrdersChangedEventArgs&>(args);
    if (m_Loaded && QString::fromStdString(stock.stock().name()) == changed.stockName)
        Dispatch::Run("StockDetailForm.OnRefresh", [this] { OnRefresh(); });
}

void StockDetailForm::ClearShown()
{
    txtName.SetText(QString());
    txtGlyph.SetText(QString());
    txtDescription.SetText(QString());
    txtCode.SetText(CodeLine(id));
    txtStatus.SetText(QString());
    txtStartPrice.SetText(QString());
    txtChange.SetText(QString());
    txtSpread.SetText(QString());
    attributeRow.Clear(attributesContainer);
    bookRow.Clear(sellPricesContainer);
    bookRow.Clear(buyPricesContainer);
    if (QLineSeries* series = Series(chart.Item(), QStringLiteral("serie1")))
        series->clear();
    if (QLineSeries* close = Series(chart.Item(), QStringLiteral("PrevClose")))
        close->clear();
    chartEmpty.SetVisible(false);
    progress.SetVisible(false);
    btnManage.SetVisible(false);
    btnIcon.SetInteractable(false);
    ShowAvailableActions();
    btnWatch.SetLabel(Localized(QStringLiteral("Form.StockDetail.Watch")));
    if (QQuickItem* root = Item()) {
        root->setProperty("trend", 0);
        root->setProperty("extension", HasExtension());
        root->setProperty("daily", m_Daily);
    }
    positionCard.SetVisible(false);
    FillCandles({});
}

void StockDetailForm::OnRefresh()
{
    StockClient::Num request;
    request.set_value(id);
    StockDetail reply = Rpc().StockClient().getStock(request);
    const Opening opening = CurrentOpening();
    stock = std::move(reply);
    m_Loaded = true;
    const StockInfo& info = stock.stock();

    const GameDataComponent* store = GameEntry::GameData;
    m_Owner = store && store->accountInfo && info.ownerid() == store->accountInfo->id();
    btnManage.SetVisible(m_Owner);
    btnIcon.SetInteractable(m_Owner);

    const QString name = QString::fromStdString(info.name());
    txtName.SetText(name);
    txtGlyph.SetText(name.left(4));
    txtDescription.SetText(QString::fromStdString(info.description()));
    txtCode.SetText(CodeLine(info.id()));
    txtStartPrice.SetText(
        Localized(QStringLiteral("Form.StockDetail.StagePrice"), {MoneyUtility::GetString(info.price())}));

    const bool tradable = IsTradable(info.status());
    if (QQuickItem* root = Item())
        root->setProperty("trend", tradable ? Sign(info.change()) : 0);
    txtChange.SetText(tradable ? MoneyUtility::GetSignedString(info.change()) + QStringLiteral("  ") +
                                     NumberUtility::GetSignedPercentage(info.changepercentage())
                               : QString());
    const QString status = LocalizationUtil::GetStockStatus(info.status());
    if (tradable)
        txtStatus.SetText(
            Localized(QStringLiteral("Form.StockDetail.TradeLine"),
                      {status, MoneyUtility::GetString(stock.uplimit()), MoneyUtility::GetString(stock.downlimit())}));
    else if (IsClaimable(info.status()))
        txtStatus.SetText(Localized(
            QStringLiteral("Form.StockDetail.ClaimLine"),
            {status, NumberUtility::GetString(stock.restclaim()), NumberUtility::GetString(stock.canclaim())}));
    else
        txtStatus.SetText(status);
    // Subscribed so far against what the issue offers in all.
    const bool issuing = IsClaimable(info.status()) && info.status() != 5;
    progress.SetVisible(issuing);
    if (issuing) {
        const int64_t offered = info.amount() + stock.restclaim();
        txtProgress.SetText(Localized(QStringLiteral("Form.StockDetail.Progress"),
                                      {NumberUtility::GetString(info.amount()), NumberUtility::GetString(offered)}));
        if (QQuickItem* item = progress.Item())
            item->setProperty("fraction", offered > 0 ? double(info.amount()) / double(offered) : 0.0);
    }

    QList<QVariantMap> attributes;
    const auto attribute = [&attributes](const QString& key, const QString& value) {
        attributes.append({{QStringLiteral("text"), Localized(QStringLiteral("Form.StockDetail.Attributes.") + key) +
                                                        QStringLiteral(": ") + value}});
    };
    attribute(QStringLiteral("State"), status);
    attribute(QStringLiteral("Holding"), NumberUtility::GetString(stock.myamount()));
    attribute(QStringLiteral("Amount"), NumberUtility::GetString(info.amount()));
    attribute(QStringLiteral("MarketValue"), MoneyUtility::GetString(info.marketvalue()));
    attribute(QStringLiteral("Follower"), NumberUtility::GetString(info.followers()));
    attribute(QStringLiteral("Shareholder"), NumberUtility::GetString(info.shareholders()));
    attribute(QStringLiteral("Owner"), QString::fromStdString(info.ownername()));
    FillRows(attributeRow, attributesContainer, attributes, false);

    FillChart();
    FillBook();
    UpdateWatchButton();
    ShowAvailableActions();
    FillPosition();
    if (m_Daily)
        OnDaily();

    // The picture comes after the screen is filled: the store's answers never hold the figures back.
    QTimer::singleShot(0, Item(), [this, opening, word = info.id()] {
        if (opening.IsCurrent() && m_Avatar)
            Dispatch::Run("StockDetailForm.LoadIcon", [&] { m_Avatar->LoadIcon(word); });
    });
}

void StockDetailForm::FillRows(const ui::Prefab<PlainRow>& prefab, const ui::Node& container,
                               const QList<QVariantMap>& rows, bool upwards)
{
    // A refresh usually brings as many rows as the last one: those are updated in place, which
    // spares making and freeing every row's items on each refresh. Any other count is built anew.
    QList<QQuickItem*> copies = prefab.Copies(container);
    if (copies.size() == rows.size()) {
        if (upwards)
            std::reverse(copies.begin(), copies.end());
        for (qsizetype i = 0; i < rows.size(); ++i)
            for (auto it = rows[i].begin(); it != rows[i].end(); ++it)
                copies[i]->setProperty(it.key().toUtf8().constData(), it.value());
        return;
    }
    prefab.Clear(container);
    QQuickItem* previous = nullptr;
    for (const QVariantMap& values : rows) {
        PlainRow* row = prefab.Add(container, values);
        // Upwards, each further row goes above the one before.
        if (upwards && row && row->Root()) {
            if (previous)
                row->Root()->stackBefore(previous);
            previous = row->Root();
        }
    }
}

void StockDetailForm::FillChart()
{
    QLineSeries* series = Series(chart.Item(), QStringLiteral("serie1"));
    QLineSeries* close = Series(chart.Item(), QStringLiteral("PrevClose"));
    if (!series)
        return;
    const ChartData data = BuildChart(stock);
    chartEmpty.SetVisible(data.points.isEmpty());
    if (close)
        close->clear();
    QValueAxis* y = FirstAxis(series, Qt::Vertical);
    // An empty history keeps the range as it was, but a scale with nothing on it is not shown.
    if (y)
        y->setVisible(!data.points.isEmpty());
    if (data.points.isEmpty()) {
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
    if (close && IsTradable(stock.stock().status())) {
        const double previous = double(stock.stock().price() - stock.stock().change()) * 0.001;
        close->replace({QPointF(0, previous), QPointF(std::max(1.0, last), previous)});
    }
}

void StockDetailForm::FillPosition()
{
    if (!HasExtension()) {
        positionCard.SetVisible(false);
        return;
    }
    MarketClient::Positions reply;
    try {
        reply = GameEntry::RpcComponent->MarketClient().positions({});
    } catch (const RpcError& error) {
        // The word's own figures are shown already; only the position is missing.
        Log::Warning(
            QStringLiteral("StockDetailForm: the position is not shown: %1").arg(QString::fromUtf8(error.what())));
        positionCard.SetVisible(false);
        return;
    }
    const auto found = std::find_if(reply.positions().begin(), reply.positions().end(),
                                    [this](const auto& position) { return position.stock_id() == id; });
    positionCard.SetVisible(found != reply.positions().end());
    if (found == reply.positions().end())
        return;
    txtPositionAmount.SetText(NumberUtility::GetString(found->amount()));
    txtPositionCost.SetText(MoneyUtility::GetString(found->average_cost()));
    txtPositionProfit.SetText(MoneyUtility::GetSignedString(found->profit()));
    txtPositionPercent.SetText(NumberUtility::GetSignedPercentage(NumberUtility::Hundredths(found->profit_percent())));
    if (QQuickItem* item = positionProfit.Item())
        item->setProperty("trend", Sign(found->profit()));
}

void StockDetailForm::ShowDaily(bool daily)
{
    m_Daily = daily;
    if (QQuickItem* root = Item())
        root->setProperty("daily", daily);
}

void StockDetailForm::OnIntraday()
{
    if (!m_Daily)
        return;
    ShowDaily(false);
    chartEmpty.SetVisible(BuildChart(stock).points.isEmpty());
}

void StockDetailForm::OnDaily()
{
    if (!m_Loaded || !HasExtension())
        return;
    MarketClient::CandleRequest request;
    request.set_stock_id(id);
    request.set_days(CandleDays);
    const MarketClient::Candles reply = GameEntry::RpcComponent->MarketClient().candles(request);
    const CandleData data = BuildCandles(reply);
    FillCandles(data);
    ShowDaily(true);
    chartEmpty.SetVisible(data.days.isEmpty());
}

void StockDetailForm::PlaceCandlePlots()
{
    QQuickItem* root = Item();
    QQuickItem* candles = candleChart.Item();
    QQuickItem* volume = volumeChart.Item();
    if (!root || !candles || !volume)
        return;
    // The candle chart sizes its plot to its price labels; the volume below has none, so it takes
    // the same left edge and width, and a day's bar stands under its candle.
    const QRectF area = candles->property("plotArea").toRectF();
    if (area.width() <= 0)
        return;
    const double edge = Theme::Instance()->SpacingSmall() / 2.0;
    root->setProperty("chartGutter", area.x());
    volume->setProperty("plotArea",
                        QRectF(area.x(), edge * 2, area.width(), std::max(1.0, volume->height() - edge * 3)));
}

void StockDetailForm::FillCandles(const CandleData& data)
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
                                          : Localized(QStringLiteral("Form.StockDetail.VolumeLine"),
                                                      {NumberUtility::GetString(data.maxVolume)}));
}

void StockDetailForm::FillBook()
{
    const int64_t previousClose = stock.stock().price() - stock.stock().change();
    const bool tradable = IsTradable(stock.stock().status());
    const auto fill = [&](const ui::Node& container, const auto& levels, bool buySide) {
        QList<QVariantMap> rows;
        if (levels.empty()) {
            rows.append({{QStringLiteral("level"), QString()},
                         {QStringLiteral("price"), Localized(QStringLiteral("Common.NoItem"))},
                         {QStringLiteral("volume"), QString()},
                         {QStringLiteral("trend"), 0},
                         {QStringLiteral("depth"), 0.0},
                         {QStringLiteral("empty"), true},
                         {QStringLiteral("buySide"), buySide}});
        } else {
            int64_t deepest = 1;
            for (const auto& level : levels)
                deepest = std::max(deepest, level.amount());
            const QString levelKey =
                buySide ? QStringLiteral("Form.StockDetail.BuyLevel") : QStringLiteral("Form.StockDetail.SellLevel");
            int index = 0;
            for (const auto& level : levels)
                rows.append({{QStringLiteral("level"), Localized(levelKey, {++index})},
                             {QStringLiteral("price"), MoneyUtility::GetString(level.price())},
                             {QStringLiteral("volume"), NumberUtility::GetString(level.amount())},
                             {QStringLiteral("trend"), tradable ? Sign(level.price() - previousClose) : 0},
                             {QStringLiteral("depth"), double(level.amount()) / double(deepest)},
                             {QStringLiteral("empty"), false},
                             {QStringLiteral("buySide"), buySide}});
        }
        // Asks stack upwards from the spread, so the best one sits next to it.
        FillRows(bookRow, container, rows, !buySide);
    };
    fill(sellPricesContainer, stock.pendingselling(), false);
    fill(buyPricesContainer, stock.pendingbuying(), true);

    if (stock.pendingselling_size() > 0 && stock.pendingbuying_size() > 0)
        txtSpread.SetText(
            Localized(QStringLiteral("Form.StockDetail.Spread"),
                      {MoneyUtility::GetString(stock.pendingselling(0).price() - stock.pendingbuying(0).price())}));
    else
        txtSpread.SetText(Localized(QStringLiteral("Form.StockDetail.NoSpread")));
}

void StockDetailForm::ShowAvailableActions()
{
    // Until the word is in, no action can be done; its tap does nothing yet.
    const int status = m_Loaded ? stock.stock().status() : 0;
    btnBuy.SetAvailable(IsTradable(status));
    btnSell.SetAvailable(IsTradable(status) && stock.myamount() > 0);
    btnClaim.SetAvailable(IsClaimable(status));
}

void StockDetailForm::UpdateWatchButton()
{
    btnWatch.SetLabel(Localized(stock.iswatch() <= 0 ? QStringLiteral("Form.StockDetail.Watch")
                                                     : QStringLiteral("Form.StockDetail.Unwatch")));
}

void StockDetailForm::OnIcon()
{
    if (!m_Loaded || !m_Owner)
        return;
    m_Avatar->OnIcon(stock.stock().id());
}

void StockDetailForm::OnBuy()
{
    if (!m_Loaded)
        return;
    if (!IsTradable(stock.stock().status())) {
        ShowError(ResultCode::StockNotAvailable);
        return;
    }
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::BuyOrderForm, stock);
}

void StockDetailForm::OnSell()
{
    if (!m_Loaded)
        return;
    if (!IsTradable(stock.stock().status())) {
        ShowError(ResultCode::StockNotAvailable);
        return;
    }
    if (stock.myamount() <= 0) {
        if (GameEntry::ToastManager)
            GameEntry::ToastManager->Show(NotHoldingText);
        return;
    }
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::SellOrderForm, stock);
}

void StockDetailForm::OnClaim()
{
    if (!m_Loaded)
        return;
    if (!IsClaimable(stock.stock().status())) {
        ShowError(ResultCode::StockNotClaimable);
        return;
    }
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::ClaimForm, stock);
}

void StockDetailForm::OnWatch()
{
    if (!m_Loaded)
        return;
    AccountClient::Num request;
    request.set_value(stock.stock().id());
    const bool watching = stock.iswatch() > 0;
    const AccountClient::Code reply =
        watching ? Rpc().AccountClient().unWatch(request) : Rpc().AccountClient().doWatch(request);
    if (reply.code() != 0)
        return;
    if (GameEntry::ToastManager)
        GameEntry::ToastManager->ShowLocalization(watching ? QStringLiteral("Form.StockDetail.UnwatchSuccess")
                                                           : QStringLiteral("Form.StockDetail.WatchSuccess"));
    stock.set_iswatch(watching ? 0 : 1);
    UpdateWatchButton();
}

void StockDetailForm::OnOrder()
{
    if (!m_Loaded)
        return;
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::CommonListForm, ListProviders::StockOrders(stock.stock().id()));
}

void StockDetailForm::OnManage()
{
    if (!m_Loaded || !m_Owner)
        return;
    UIExtension::OpenUIForm(GameEntry::UI, UIFormId::SetStockForm, stock.stock());
}
