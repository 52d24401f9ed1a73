#pragma once

#include <QString>

#include <cstdint>

// Counts (shares, words) in the segmented form shared with money: a short mantissa and a unit word
// from the dictionary. The step between unit words follows the dictionary's language.
class NumberUtility
{
  public:
    static constexpr double StartSegmentNumber = 100000.0;
    static constexpr int MaxSegmentIndex = 4;

    static QString GetString(int64_t count);

    // `plain` is returned when `value` is not strictly above `threshold`.
    static QString Segmented(double value, double threshold, int maxSegmentIndex, const QString& plain);
    // 10000 for Simplified and Traditional Chinese, 1000 for every other language.
    static double SegmentStep();
    // The general text of a double: at most 15 significant digits, no trailing zeros.
    static QString GeneralText(double value);
    // Hundredths of a percent as "+12.34%", "+0%", "-0.5%".
    // A percentage given as a double (the market extension's), in the hundredths the game shows.
    static int Hundredths(double percent);
    static QString GetSignedPercentage(int hundredthsOfPercent);
};
