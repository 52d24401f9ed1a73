#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Money travels as int64 thousandths of 1 文气; players see and type currency units.
// Parsing never throws: a text that is no number gives nullopt (or false from the checks), which
// callers treat exactly like a value out of range.
class MoneyUtility
{
  public:
    // Segmented as counts are, from the same threshold (NumberUtility::StartSegmentNumber).
    static QString GetString(int64_t rawMoney);
    // "+" for zero and above, then the money text; the minus of a negative value comes from the number.
    static QString GetSignedString(int64_t rawMoney);
    static double GetMoneyDecimal(int64_t rawMoney);

    static std::optional<int64_t> GetLongMoney(const QString& text);
    static std::optional<double> GetDouble(const QString& text);
    static std::optional<int64_t> GetLong(const QString& text);
    static bool VerifyRange(const QString& text, double lowest, double highest);
    // Whether the typed amount has at most `decimalNumber` decimal places (none when it is 0 or less).
    static bool VerifyDecimal(const QString& text, int decimalNumber);
};
