#include "trading/IntradayChart.h"

#include <algorithm>

IntradayChart::Data IntradayChart::Build(const StockDetail& detail, std::optional<Day> day)
{
    Data data;
    const int64_t previous = detail.stock().price() - detail.stock().change();
    data.previousClose = double(previous) * 0.001;

    QList<const com::brindlecove::grpc::service::InstancePrice*> shown;
    for (const auto& point : detail.pricelist())
        if (!day || (point.time() >= day->startMs && point.time() < day->startMs + day->lengthMs))
            shown.append(&point);
    // Times that do not rise (a server that sends none) leave only the order of the points.
    bool timed = true;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown[i]->time() <= 0 || (i > 0 && shown[i]->time() < shown[i - 1]->time()))
            timed = false;
    data.byTime = day || (timed && !shown.isEmpty());

    int64_t low = previous, high = previous;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int64_t price = shown[i]->price();
        data.points.append(QPointF(data.byTime ? double(shown[i]->time()) : double(i), double(price) * 0.001));
        low = std::min(low, price);
        high = std::max(high, price);
    }
    // Centred on the previous close, as far each way as the day went and at least a hundredth of it.
    const int64_t reach = std::max({high - previous, previous - low, std::max<int64_t>(1, previous / 100)});
    data.prices = ChartScale::PriceScale(previous - reach, previous + reach);

    if (day) {
        data.from = double(day->startMs);
        data.to = double(day->startMs + day->lengthMs);
    } else if (data.byTime && !shown.isEmpty()) {
        data.from = double(shown.front()->time());
        data.to = std::max(data.from + 1, double(shown.back()->time()));
    } else {
        data.from = 0;
        data.to = std::max<double>(1, double(shown.size() - 1));
    }
    if (data.byTime)
        data.times = ChartScale::TimeScale(int64_t(data.from), int64_t(data.to));
    return data;
}
