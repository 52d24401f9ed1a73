#include "trading/ChartScale.h"
#include "trading/IntradayChart.h"

#include <QDateTime>

#include <gtest/gtest.h>

// The marks of the price charts and the day's line: round prices and times, the previous close
// always in view, only the game day's trades.
namespace {

using namespace com::brindlecove::grpc::service;

int64_t Local(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 30), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

TEST(ChartScaleTest, PricesGoInRoundStepsThatCoverTheRangeInFiveMarksAtMost)
{
    struct Case
    {
        int64_t low, high;
        int64_t min, max, step;
    } cases[] = {
        {235, 262, 230, 270, 10},
        {1200, 1210, 1200, 1210, 5},
        {990, 1210, 900, 1300, 100},
        {250, 250, 249, 251, 1}, // flat: a step each way
        {0, 0, 0, 1, 1},         // never below 0
        {-20, 5, 0, 6, 2},
        {262, 235, 230, 270, 10}, // either order
        {1, 100'000'000, 0, 100'000'000, 50'000'000},
    };
    for (const Case& c : cases) {
        const ChartScale::Prices scale = ChartScale::PriceScale(c.low, c.high);
        EXPECT_EQ(std::tuple(scale.min, scale.max, scale.step), std::tuple(c.min, c.max, c.step))
            << c.low << ".." << c.high;
        ASSERT_FALSE(scale.ticks.isEmpty());
        EXPECT_LE(scale.ticks.size(), 5);
        EXPECT_EQ(scale.ticks.front(), scale.min);
        EXPECT_EQ(scale.ticks.back(), scale.max);
        for (const int64_t tick : scale.ticks)
            EXPECT_EQ(tick % scale.step, 0) << tick;
    }
}

TEST(ChartScaleTest, TimesFallOnWholeMinutesAndHoursOfTheLocalClock)
{
    struct Case
    {
        int64_t from, to;
        QStringList labels;
    } cases[] = {
        {Local(14, 3, 20), Local(14, 13, 20), {"14:05", "14:10"}},              // a ten-minute demo day
        {Local(14, 0), Local(14, 10), {"14:00", "14:05", "14:10"}},             // the ends count
        {Local(0, 0), Local(23, 59, 59), {"00:00", "06:00", "12:00", "18:00"}}, // a calendar day
        {Local(9, 58), Local(10, 1), {"09:58", "09:59", "10:00", "10:01"}},
    };
    for (const Case& c : cases) {
        QStringList labels;
        for (const int64_t tick : ChartScale::TimeScale(c.from, c.to).ticks)
            labels << ChartScale::TimeLabel(tick);
        EXPECT_EQ(labels, c.labels) << ChartScale::TimeLabel(c.from).toStdString();
    }
    EXPECT_TRUE(ChartScale::TimeScale(Local(10, 0), Local(10, 0)).ticks.isEmpty());

    constexpr int64_t Hours24 = 24LL * 3600 * 1000, Minutes10 = 600'000;
    EXPECT_EQ(ChartScale::DayLabel(Local(0, 0), Hours24, true), "12/30");
    EXPECT_EQ(ChartScale::DayLabel(Local(14, 30), Minutes10, false), "14:30");
    EXPECT_EQ(ChartScale::DayLabel(Local(14, 30), Minutes10, true), "12/30 14:30");
}

StockDetail Traded(int64_t price, int64_t change, std::vector<std::pair<int64_t, int64_t>> points)
{
    StockDetail detail;
    detail.mutable_stock()->set_status(4);
    detail.mutable_stock()->set_price(price);
    detail.mutable_stock()->set_change(change);
    for (auto [time, p] : points) {
        InstancePrice* point = detail.add_pricelist();
        point->set_time(time);
        point->set_price(p);
    }
    return detail;
}

TEST(IntradayChartTest, TheGameDaysTradesAgainstTheClockOverThePreviousClose)
{
    const int64_t start = Local(14, 0), length = 600'000;
    // Yesterday's last trades, then today's, at 1.0 yesterday's close.
    const StockDetail word = Traded(1040, 40,
                                    {{start - 120'000, 1010},
                                     {start - 60'000, 1000},
                                     {start + 30'000, 1020},
                                     {start + 90'000, 960},
                                     {start + 300'000, 1040}});
    const IntradayChart::Data day = IntradayChart::Build(word, IntradayChart::Day{start, length});
    ASSERT_EQ(day.points.size(), 3) << "only the game day's trades";
    EXPECT_EQ(day.points[0], QPointF(double(start + 30'000), 1.02));
    EXPECT_EQ(day.points[2], QPointF(double(start + 300'000), 1.04));
    EXPECT_TRUE(day.byTime);
    EXPECT_EQ(std::tuple(day.from, day.to), std::tuple(double(start), double(start + length)));
    EXPECT_DOUBLE_EQ(day.previousClose, 1.0);
    // As far each way as the day went (0.96 to 1.04 around 1.0), in round steps.
    EXPECT_EQ(std::tuple(day.prices.min, day.prices.max, day.prices.step), std::tuple(960, 1040, 20));
    QStringList labels;
    for (const int64_t tick : day.times.ticks)
        labels << ChartScale::TimeLabel(tick);
    EXPECT_EQ(labels, (QStringList{"14:00", "14:05", "14:10"}));

    // No trade yet today: no line, but the previous close and a scale around it.
    const IntradayChart::Data quiet =
        IntradayChart::Build(Traded(1000, 0, {{start - 60'000, 1000}}), IntradayChart::Day{start, length});
    EXPECT_TRUE(quiet.points.isEmpty());
    EXPECT_DOUBLE_EQ(quiet.previousClose, 1.0);
    EXPECT_LE(quiet.prices.min, 1000);
    EXPECT_GE(quiet.prices.max, 1000);
    EXPECT_LT(quiet.prices.min, quiet.prices.max);

    // Without the day clock: the whole history by its times, or by its order where it has none.
    const IntradayChart::Data history = IntradayChart::Build(word, std::nullopt);
    EXPECT_EQ(history.points.size(), 5);
    EXPECT_TRUE(history.byTime);
    EXPECT_EQ(history.from, double(start - 120'000));
    const IntradayChart::Data untimed =
        IntradayChart::Build(Traded(1200, 200, {{0, 5}, {0, 20}, {0, 15}}), std::nullopt);
    EXPECT_FALSE(untimed.byTime);
    EXPECT_EQ(untimed.points, (QList<QPointF>{{0, 0.005}, {1, 0.02}, {2, 0.015}}));
    EXPECT_EQ(std::tuple(untimed.from, untimed.to), std::tuple(0.0, 2.0));
    EXPECT_LE(untimed.prices.min, 5);
    EXPECT_GE(untimed.prices.max, 1000) << "the previous close of 1.0 stays in view";
}

} // namespace
