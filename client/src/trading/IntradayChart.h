#pragma once

#include "main.pb.h"
#include "trading/ChartScale.h"

#include <QList>
#include <QPointF>

#include <cstdint>
#include <optional>

// The day's line of a word (分时): its trades against the clock over the previous close, the line
// the day's change is measured from. On a server that says when the game day runs, the chart spans
// that day and only its trades; otherwise it spans the history the word's reply carries, by time
// where the points have times and by their order where they do not.
class IntradayChart
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;

    struct Day
    {
        int64_t startMs = 0;
        int64_t lengthMs = 0;
    };

    struct Data
    {
        QList<QPointF> points; // x: milliseconds since the epoch (or the index), y: currency units
        bool byTime = true;
        double from = 0, to = 1;   // the x range
        double previousClose = 0;  // currency units
        ChartScale::Prices prices; // raw money; always holds the previous close
        ChartScale::Times times;   // when byTime
    };

    static Data Build(const StockDetail& detail, std::optional<Day> day);
};
