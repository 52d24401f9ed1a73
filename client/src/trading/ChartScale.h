#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// Round marks for the price charts: a price scale in steps of 1, 2 or 5 times a power of ten, and a
// time scale on whole minutes or hours of the device's clock, so a player reads 0.250, 0.255 and
// 14:30, 15:00 rather than 0.2487 and 14:23.
class ChartScale
{
  public:
    struct Prices
    {
        int64_t min = 0, max = 0, step = 1; // raw money; min and max are whole steps
        QList<int64_t> ticks;               // min, min + step, … max
    };
    // A scale over [low, high] (raw money) with at most about `ticks` marks; a flat range opens to a
    // step each way, and nothing goes below 0.
    static Prices PriceScale(int64_t low, int64_t high, int ticks = 5);

    struct Times
    {
        int64_t step = 0;     // milliseconds
        QList<int64_t> ticks; // within [from, to], on whole steps of the local clock
    };
    // Marks on [from, to] (milliseconds since the epoch) every 1, 2, 5, 10, 15 or 30 minutes or
    // 1, 2, 3, 4, 6 or 12 hours, the finest giving at most `ticks` of them.
    static Times TimeScale(int64_t from, int64_t to, int ticks = 5);
    // "14:30" in the device's time zone.
    static QString TimeLabel(int64_t ms);
    // A candle's day: "12/30" where a game day is a calendar day, else the time it began ("14:30"),
    // with the date before it when the candles span more than a day ("12/30 14:30").
    static QString DayLabel(int64_t dayStartMs, int64_t dayLengthMs, bool spansDays);
};
