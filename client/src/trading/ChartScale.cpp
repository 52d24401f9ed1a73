#include "trading/ChartScale.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace {

int64_t FloorTo(int64_t value, int64_t step)
{
    const int64_t q = value / step;
    return (value % step != 0 && value < 0 ? q - 1 : q) * step;
}

int64_t CeilTo(int64_t value, int64_t step)
{
    return -FloorTo(-value, step);
}

int64_t LocalOffsetMs(int64_t ms)
{
    return int64_t(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc()) * 1000;
}

} // namespace

ChartScale::Prices ChartScale::PriceScale(int64_t low, int64_t high, int ticks)
{
    if (high < low)
        std::swap(low, high);
    ticks = std::max(2, ticks);
    low = std::max<int64_t>(0, low);
    high = std::max(low, high);
    Prices scale;
    // The finest round step that covers the range in the marks allowed.
    constexpr int64_t Largest = 100'000'000'000'000'000;
    for (int64_t power = 1; scale.ticks.isEmpty() && power <= Largest; power *= 10)
        for (const int64_t m : {1, 2, 5}) {
            const int64_t step = m * power;
            int64_t from = FloorTo(low, step);
            int64_t to = CeilTo(high, step);
            if (from == to) {
                from = std::max<int64_t>(0, from - step);
                to += step;
            }
            if ((to - from) / step + 1 > ticks)
                continue;
            scale.min = from;
            scale.max = to;
            scale.step = step;
            for (int64_t t = from; t <= to; t += step)
                scale.ticks.append(t);
            break;
        }
    if (scale.ticks.isEmpty()) {
        scale.min = low;
        scale.max = high;
        scale.step = std::max<int64_t>(1, high - low);
        scale.ticks = {low, high};
    }
    return scale;
}

ChartScale::Times ChartScale::TimeScale(int64_t from, int64_t to, int ticks)
{
    constexpr int64_t Minute = 60'000, Hour = 60 * Minute;
    static constexpr std::array<int64_t, 12> Steps = {Minute,      2 * Minute,  5 * Minute, 10 * Minute,
                                                      15 * Minute, 30 * Minute, Hour,       2 * Hour,
                                                      3 * Hour,    4 * Hour,    6 * Hour,   12 * Hour};
    Times scale;
    if (to <= from)
        return scale;
    ticks = std::max(2, ticks);
    scale.step = Steps.back();
    for (const int64_t step : Steps)
        if ((to - from) / step + 1 <= ticks) {
            scale.step = step;
            break;
        }
    // On the local clock: a mark at 15:00 is at three o'clock where the player is.
    const int64_t offset = LocalOffsetMs(from);
    for (int64_t t = CeilTo(from + offset, scale.step) - offset; t <= to; t += scale.step)
        scale.ticks.append(t);
    return scale;
}

QString ChartScale::TimeLabel(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString ChartScale::DayLabel(int64_t dayStartMs, int64_t dayLengthMs, bool spansDays)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(dayStartMs).toLocalTime();
    constexpr int64_t CalendarDayMs = 20LL * 3600 * 1000;
    if (dayLengthMs >= CalendarDayMs)
        return start.toString(QStringLiteral("MM/dd"));
    return start.toString(spansDays ? QStringLiteral("MM/dd HH:mm") : QStringLiteral("HH:mm"));
}
