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
    // An id as players read it (a player's, a word's code): zero-padded to at least six digits and
    // never cut; a negative one keeps its sign in front of the padding. 42 gives "000042".
    static QString SixDigits(int64_t id);

    // Halves go to the even neighbour; everything else to the nearest whole number.
    static double RoundHalfToEven(double value);
    // To thousandths, the unit money is kept in; halves to the even neighbour.
    static double RoundToPoint3(double value);
};
