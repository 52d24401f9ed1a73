#include "data/MoneyUtility.h"

#include "data/NumberUtility.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Players type money the way a Chinese device formats numbers: a point for decimals, commas
// between groups, an optional sign and exponent.
const QLocale& InputLocale()
{
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

} // namespace

QString MoneyUtility::GetString(int64_t rawMoney)
{
    const double value = GetMoneyDecimal(rawMoney);
    return NumberUtility::Segmented(value, NumberUtility::StartSegmentNumber, NumberUtility::MaxSegmentIndex,
                                    NumberUtility::GeneralText(value));
}

QString MoneyUtility::GetSignedString(int64_t rawMoney)
{
    return (rawMoney >= 0 ? QStringLiteral("+") : QString()) + GetString(rawMoney);
}

double MoneyUtility::GetMoneyDecimal(int64_t rawMoney)
{
    return static_cast<double>(rawMoney) * 0.001;
}

std::optional<double> MoneyUtility::GetDouble(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = InputLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> MoneyUtility::GetLong(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<int64_t> MoneyUtility::GetLongMoney(const QString& text)
{
    const std::optional<double> value = GetDouble(text);
    if (!value)
        return std::nullopt;
    const double raw = NumberUtility::RoundHalfToEven(*value * 1000.0);
    // Beyond ±2^63 the conversion would be undefined; such a text is no amount of money.
    if (!(std::fabs(raw) < 9.2e18))
        return std::nullopt;
    return static_cast<int64_t>(raw);
}

bool MoneyUtility::VerifyRange(const QString& text, double lowest, double highest)
{
    const std::optional<double> value = GetDouble(text);
    if (!value || *value < lowest)
        return false;
    return !(*value > highest);
}

bool MoneyUtility::VerifyDecimal(const QString& text, int decimalNumber)
{
    if (!GetDouble(text))
        return false;
    // Decided on the digits as typed, which is exact. The double of 123456.789 times 1000 lies
    // further from a whole number than a fixed tolerance allows, and a tolerance wide enough for
    // large amounts would let a fourth decimal through on small ones.
    const QString trimmed = text.trimmed();
    const qsizetype e = trimmed.indexOf(u'e', 0, Qt::CaseInsensitive);
    const QStringView mantissa = QStringView(trimmed).left(e < 0 ? trimmed.size() : e);
    qint64 exponent = 0;
    if (e >= 0) {
        bool ok = false;
        exponent = QStringView(trimmed).mid(e + 1).toLongLong(&ok);
        if (!ok)
            return false;
    }
    // The power of ten of the last non-zero digit; group separators and the sign are no digits.
    std::optional<qint64> lowest;
    qint64 power = 0;
    const qsizetype point = mantissa.indexOf(u'.');
    for (qsizetype i = (point < 0 ? mantissa.size() : point) - 1; i >= 0; --i) {
        if (!mantissa[i].isDigit())
            continue;
        if (mantissa[i] != u'0' && !lowest)
            lowest = power;
        ++power;
    }
    if (point >= 0) {
        power = 0;
        for (qsizetype i = point + 1; i < mantissa.size(); ++i) {
            if (!mantissa[i].isDigit())
                continue;
            --power;
            if (mantissa[i] != u'0')
                lowest = power;
        }
    }
    if (!lowest)
        return true; // zero has no decimals in any notation
    // No overflow: GetDouble refuses a value beyond a double's range, so a non-zero amount's
    // exponent is bounded by the length of its text.
    return -(*lowest + exponent) <= std::max(decimalNumber, 0);
}
