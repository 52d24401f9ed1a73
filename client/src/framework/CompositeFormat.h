#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace fw {

// Composite formatting of dictionary texts: "{index[,alignment][:format]}" items, "{{" and "}}"
// for literal braces. Culture-invariant: '.' is the decimal separator, ',' the group separator.
//
// Integers: D[n] (minus sign, then zero padding to n digits), X/x[n] (two's complement of the
// value's own width), N[n] (groups, n decimals, default 2), F[n] (n decimals, default 2), G or none.
// Doubles: F[n] and N[n] round half away from zero at the 15th significant digit (so 1.005 gives
// 1.01 and 2.675 gives 2.68, as players expect from the written numbers), G or none = GeneralText.
// Date and time values: a custom pattern in local time ("yyyy-MM-dd HH:mm"; "fff" milliseconds,
// "tt" AM/PM), none = "yyyy/M/d H:mm:ss". Bools print True/False; strings as they are.
// A format error (unclosed or stray brace, index out of range, unknown specifier) returns an
// empty string and sets *ok to false; it never throws.
class CompositeFormat
{
  public:
    static QString Format(const QString& format, const QVariantList& args, bool* ok = nullptr);
    static QString FormatValue(const QVariant& value, const QString& formatString, bool* ok = nullptr);

    // At most 15 significant digits, no trailing zeros, no decimal point for whole values, no group
    // separators, '.' as separator: 2000 -> "2000", 12345 * 0.001 -> "12.345". Exponent form only
    // for magnitudes of 1e21 and above or below 1e-5.
    static QString GeneralText(double value);
};

} // namespace fw
