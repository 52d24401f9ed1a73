/*
 * Expands texts with numbered placeholders such as {0}, {1,8} and {2:F2} from a list of variants.
 * Format scans the text once from left to right, copies plain characters and hands each
 * placeholder's argument to FormatValue, which picks a formatter by the type stored in the
 * variant. Doubles and floats first become decimal digits plus a point position, from which both
 * fixed and general notation are laid out. Failure travels through an ok flag: when a numeric
 * formatter rejects its format string, Format gives up and returns an empty string.
 */
#include "framework/CompositeFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <charconv>
#include <cmath>
#include <limits>

namespace fw {

namespace {

// Limits the index while its digits are being read, so a long run of digits cannot overflow.
constexpr int MaxIndex = 1000000;
// Far beyond any screen text, and small enough that a hostile dictionary text cannot exhaust memory.
constexpr int MaxWidth = 10000;
constexpr int MaxPrecision = 99;

// A finite non-negative value as its significant decimal digits and the position of the decimal
// point: value = 0.<digits> * 10^pointPos.
struct Decimal
{
    QByteArray digits;
    // 123.45 has digits 12345 and pointPos 3; 0.05 has digit 5 and pointPos -1.
    int pointPos = 0;
};

// Rounds to `significant` digits and keeps trailing zeros, so the digit count is exactly
// `significant`. The value must be finite and not negative; callers handle NaN, infinity and the
// sign first.
Decimal ToDecimal(double magnitude, int significant)
{
    Decimal d;
    if (magnitude == 0.0) {
        d.digits = QByteArray(significant, '0');
        d.pointPos = 1;
        return d;
    }
    // Never printf: Qt sets the C library's locale from the environment, and a decimal comma
    // there would end up in every number a player sees.
    char buf[64];
    // Scientific form has one digit before the point, hence significant - 1 after it. 1234.5 with
    // 7 digits gives 1.234500e+03, so the digits are 1234500 and pointPos is 3 + 1 = 4.
    const auto end =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, significant - 1).ptr;
    const QByteArray text(buf, end - buf);
    const qsizetype e = text.indexOf('e');
    for (qsizetype i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    d.pointPos = text.mid(e + 1).toInt() + 1;
    return d;
}

QString Trimmed(QByteArray digits)
{
    // Stops at one digit, so zero stays "0" instead of becoming empty.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    return QString::fromLatin1(digits);
}

// Shortest general notation: trailing zeros are dropped, and very large or very small values
// switch to an exponent.
QString GeneralOf(double value, int significant)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    Decimal d = ToDecimal(std::fabs(value), significant);
    QString digits = Trimmed(d.digits);
    // Returns before the sign is worked out, so negative zero also prints as 0.
    if (digits == QLatin1String("0"))
        return QStringLiteral("0");
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const int exponent = d.pointPos - 1;
    // Exponents from -5 to 20 are written out in full: 0.00001 stays as it is, while 0.0000015
    // becomes 1.5E-06.
    if (exponent >= 21 || exponent < -5) {
        QString mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += u'.' + digits.mid(1);
        return sign + mantissa + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
               QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QChar(u'0'));
    }
    // 0.05 has pointPos -1, so one zero goes between the point and the 5.
    if (d.pointPos <= 0)
        return sign + QStringLiteral("0.") + QString(-d.pointPos, u'0') + digits;
    // 1200 is trimmed to the digits 12 with pointPos 4, so two zeros are put back.
    if (d.pointPos >= digits.size())
        return sign + digits + QString(d.pointPos - digits.size(), u'0');
    return sign + digits.left(d.pointPos) + u'.' + digits.mid(d.pointPos);
}

QString Group(const QString& integerDigits)
{
    QString out;
    const qsizetype n = integerDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes where the number of digits still to come is a multiple of three: 1234567
        // gets one before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += integerDigits[i];
    }
    return out;
}

// Fixed-point text of a double, rounding half away from zero on its significant digits.
QString FixedOf(double value, int decimals, bool grouped, int significant)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    Decimal d = ToDecimal(std::fabs(value), significant);
    // How many of the significant digits survive: those before the point plus the decimals asked
    // for. For 2.675 with two decimals it is 1 + 2 = 3, and the next digit, 5, rounds the result
    // up to 2.68.
    const int keep = d.pointPos + decimals;
    QByteArray digits;
    int pointPos = d.pointPos;
    // Here even the first digit lies beyond the rounding position, so the result is zero: 0.001
    // with one decimal gives keep = -2 + 1 = -1.
    if (keep < 0) {
        digits = "0";
        pointPos = 1;
    } else if (keep < d.digits.size()) {
        digits = d.digits.left(keep);
        if (d.digits[keep] >= '5') {
            int i = keep - 1;
            // Carries through nines. 9.996 with two decimals keeps 999, which turns to 000; the 1
            // put in front moves the point one place, giving 10.00. When keep is 0 there is no
            // digit to raise, and the same step turns 0.05 with one decimal into 0.1.
            while (i >= 0 && digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i >= 0) {
                digits[i] = char(digits[i] + 1);
            } else {
                digits.prepend('1');
                ++pointPos;
            }
        }
    } else {
        // Places beyond the significant digits are filled with zeros rather than with the binary
        // value's further digits.
        digits = d.digits + QByteArray(keep - d.digits.size(), '0');
    }
    QString integer;
    QString fraction;
    if (pointPos <= 0) {
        integer = QStringLiteral("0");
        fraction = QString(-pointPos, u'0') + QString::fromLatin1(digits);
    } else {
        const QByteArray padded =
            digits.size() < pointPos ? digits + QByteArray(pointPos - digits.size(), '0') : digits;
        integer = QString::fromLatin1(padded.left(pointPos));
        fraction = QString::fromLatin1(padded.mid(pointPos));
    }
    fraction = fraction.left(decimals);
    // Fills up the decimals where the rounding left none, as for a value that became plain zero
    // above.
    if (fraction.size() < decimals)
        fraction += QString(decimals - fraction.size(), u'0');
    while (integer.size() > 1 && integer.startsWith(u'0'))
        integer.remove(0, 1);
    // Judged on the rounded text, not on the value: -0.004 with two decimals is zero here and
    // prints 0.00.
    bool zero = integer == QLatin1String("0");
    for (const QChar c : fraction)
        zero = zero && c == u'0';
    QString out = grouped ? Group(integer) : integer;
    if (decimals > 0)
        out += u'.' + fraction;
    // A value that rounds to zero prints without a sign, as the written number has none.
    return value < 0 && !zero ? u'-' + out : out;
}

// Splits a format such as "D3" into its letter and number. An empty one counts as G. `precision`
// is set only when a number follows, so callers check hasPrecision before they replace a default.
bool ParseFormatString(const QString& formatString, QChar& kind, int& precision, bool& hasPrecision)
{
    if (formatString.isEmpty()) {
        kind = u'G';
        hasPrecision = false;
        return true;
    }
    kind = formatString[0];
    const QString rest = formatString.mid(1);
    hasPrecision = !rest.isEmpty();
    if (!hasPrecision)
        return true;
    bool ok = false;
    precision = rest.toInt(&ok);
    // toInt would also take a sign, as in "F+2", so each character has to be a digit.
    for (const QChar c : rest)
        if (!c.isDigit())
            ok = false;
    return ok && precision >= 0 && precision <= MaxPrecision;
}

// Decimal forms are built from `value`, hexadecimal from `unsignedBits` cut to the width of the
// original type.
QString FormatSigned(qint64 value, quint64 unsignedBits, int bits, const QString& formatString, bool* ok)
{
    QChar kind;
    int precision = 0;
    bool hasPrecision = false;
    if (!ParseFormatString(formatString, kind, precision, hasPrecision)) {
        *ok = false;
        return {};
    }
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart and negating it
    // as signed would overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    const QString sign = negative ? QStringLiteral("-") : QString();
    switch (kind.toUpper().unicode()) {
    case u'G':
        return sign + digits;
    case u'D':
        // Precision is the minimum number of digits and leaves out the sign: -5 with D3 gives
        // -005.
        return sign + (digits.size() < precision ? QString(precision - digits.size(), u'0') + digits : digits);
    case u'X': {
        // Drops the sign-extended upper bits, so a 16-bit -1 prints as FFFF. Shifting by 64 would
        // be undefined, so 64-bit values skip the mask.
        const quint64 masked = bits >= 64 ? unsignedBits : (unsignedBits & ((quint64(1) << bits) - 1));
        QString hex = QString::number(masked, 16);
        hex = kind == u'X' ? hex.toUpper() : hex;
        return hex.size() < precision ? QString(precision - hex.size(), u'0') + hex : hex;
    }
    case u'N':
    case u'F': {
        // An integer has nothing to round, so the decimals are plain zeros: 1234567 with N2 gives
        // 1,234,567.00.
        const int decimals = hasPrecision ? precision : 2;
        QString out = kind.toUpper() == u'N' ? Group(digits) : digits;
        if (decimals > 0)
            out += u'.' + QString(decimals, u'0');
        return sign + out;
    }
    default:
        *ok = false;
        return {};
    }
}

QString FormatUnsigned(quint64 value, int bits, const QString& formatString, bool* ok)
{
    // Values that fit the signed type share its formatter, so both print alike.
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return FormatSigned(qint64(value), value, bits, formatString, ok);
    // Above the signed range only the plain and hexadecimal forms are needed.
    QChar kind;
    int precision = 0;
    bool hasPrecision = false;
    if (!ParseFormatString(formatString, kind, precision, hasPrecision)) {
        *ok = false;
        return {};
    }
    const QChar upper = kind.toUpper();
    QString text = upper == u'X' ? QString::number(value, 16) : QString::number(value);
    if (kind == u'X')
        text = text.toUpper();
    if (upper == u'G')
        return text;
    if (upper == u'D' || upper == u'X')
        return text.size() < precision ? QString(precision - text.size(), u'0') + text : text;
    *ok = false;
    return {};
}

QString FormatFloating(double value, int significant, const QString& formatString, bool* ok)
{
    QChar kind;
    int precision = 0;
    bool hasPrecision = false;
    if (!ParseFormatString(formatString, kind, precision, hasPrecision)) {
        *ok = false;
        return {};
    }
    switch (kind.toUpper().unicode()) {
    case u'G':
        // Capped at 17 digits, which are enough to tell any two doubles apart; G0 falls back to
        // the type's default.
        return GeneralOf(value, hasPrecision && precision > 0 ? std::min(precision, 17) : significant);
    case u'F':
        return FixedOf(value, hasPrecision ? precision : 2, false, significant);
    case u'N':
        return FixedOf(value, hasPrecision ? precision : 2, true, significant);
    default:
        *ok = false;
        return {};
    }
}

// Date patterns are written as players of the dictionaries know them; Qt's letters differ in
// milliseconds ("fff" vs "zzz") and the AM/PM mark ("tt" vs "AP").
QString ToQtPattern(const QString& pattern)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Quoted text is literal in the Qt pattern too, so it is copied unchanged together with
        // its quotes.
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        if (c == u'f') {
            // Takes the whole run of f as one unit, so "ss.fff" becomes "ss.zzz" and not three
            // separate groups.
            while (i + 1 < pattern.size() && pattern[i + 1] == u'f')
                ++i;
            out += QStringLiteral("zzz");
        } else if (c == u't') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u't') {
                ++i;
                out += QStringLiteral("AP");
            } else {
                out += u'A';
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Single M, d and H print without a leading zero, so the third month shows as 3.
const QString DefaultDateTimePattern = QStringLiteral("yyyy/M/d H:mm:ss");

} // namespace

QString CompositeFormat::GeneralText(double value)
{
    // Fifteen digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    return GeneralOf(value, 15);
}

QString CompositeFormat::FormatValue(const QVariant& value, const QString& formatString, bool* okOut)
{
    bool ok = true;
    QString text;
    // The C locale keeps month and day names independent of the player's system settings.
    const QLocale c = QLocale::c();
    switch (value.typeId()) {
    // An empty variant gives an empty text and counts as success.
    case QMetaType::UnknownType:
        break;
    case QMetaType::Int:
        text = FormatSigned(value.toInt(), quint32(value.toInt()), 32, formatString, &ok);
        break;
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        text = FormatSigned(value.toInt(), quint64(value.toInt()), value.typeId() == QMetaType::Short ? 16 : 8,
                            formatString, &ok);
        break;
    case QMetaType::Long:
    case QMetaType::LongLong:
        text = FormatSigned(value.toLongLong(), quint64(value.toLongLong()), 64, formatString, &ok);
        break;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        text = FormatUnsigned(value.toUInt(), 32, formatString, &ok);
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        text = FormatUnsigned(value.toULongLong(), 64, formatString, &ok);
        break;
    case QMetaType::Double:
        text = FormatFloating(value.toDouble(), 15, formatString, &ok);
        break;
    case QMetaType::Float:
        // Seven digits, since widening a float to double exposes its error: 0.1f would otherwise
        // print as 0.100000001490116.
        text = FormatFloating(double(value.toFloat()), 7, formatString, &ok);
        break;
    case QMetaType::Bool:
        text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case QMetaType::QDateTime:
        text = c.toString(value.toDateTime().toLocalTime(),
                          formatString.isEmpty() ? DefaultDateTimePattern : ToQtPattern(formatString));
        break;
    case QMetaType::QDate:
        text =
            c.toString(value.toDate(), formatString.isEmpty() ? QStringLiteral("yyyy/M/d") : ToQtPattern(formatString));
        break;
    case QMetaType::QTime:
        text =
            c.toString(value.toTime(), formatString.isEmpty() ? QStringLiteral("H:mm:ss") : ToQtPattern(formatString));
        break;
    default:
        // Other types are converted as they are, and the format string has no effect on them.
        text = value.toString();
        break;
    }
    if (okOut)
        *okOut = ok;
    return ok ? text : QString();
}

QString CompositeFormat::Format(const QString& format, const QVariantList& args, bool* okOut)
{
    // Drops whatever was built so far, so a malformed text never comes out half expanded.
    auto fail = [okOut]() {
        if (okOut)
            *okOut = false;
        return QString();
    };
    QString out;
    out.reserve(format.size());
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto skipSpaces = [&] {
        while (i < n && format[i] == u' ')
            ++i;
    };
    while (i < n) {
        const QChar ch = format[i];
        // A closing brace outside a placeholder must be doubled; a single one makes the whole text
        // invalid.
        if (ch == u'}') {
            if (i + 1 < n && format[i + 1] == u'}') {
                out += u'}';
                i += 2;
                continue;
            }
            return fail();
        }
        if (ch != u'{') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == u'{') {
            out += u'{';
            i += 2;
            continue;
        }
        ++i;
        // -1 marks that no digit was read, so "{}" and "{ 0}" fail the range check below.
        qint64 index = -1;
        // isDigit also accepts digits of other scripts; the limit of 128 keeps only those for
        // which subtracting '0' gives the value.
        while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
            index = (index < 0 ? 0 : index) * 10 + (format[i].unicode() - u'0');
            if (index >= MaxIndex)
                return fail();
            ++i;
        }
        if (index < 0 || index >= args.size())
            return fail();
        skipSpaces();
        qint64 width = 0;
        bool leftAlign = false;
        if (i < n && format[i] == u',') {
            ++i;
            skipSpaces();
            if (i < n && format[i] == u'-') {
                leftAlign = true;
                ++i;
            }
            // Tells "{0,}", which is an error, from "{0,0}", which asks for no padding.
            bool any = false;
            while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
                width = width * 10 + (format[i].unicode() - u'0');
                if (width >= MaxWidth)
                    return fail();
                any = true;
                ++i;
            }
            if (!any)
                return fail();
            skipSpaces();
        }
        QString formatString;
        if (i < n && format[i] == u':') {
            ++i;
            while (i < n) {
                // Doubled braces are consumed before a closing one is looked for, so "{0:HH}}}"
                // has the pattern "HH}".
                if (format[i] == u'}') {
                    if (i + 1 < n && format[i + 1] == u'}') {
                        formatString += u'}';
                        i += 2;
                        continue;
                    }
                    break;
                }
                if (format[i] == u'{') {
                    if (i + 1 < n && format[i + 1] == u'{') {
                        formatString += u'{';
                        i += 2;
                        continue;
                    }
                    return fail();
                }
                formatString += format[i++];
            }
        }
        // Also catches a text that ends inside a placeholder.
        if (i >= n || format[i] != u'}')
            return fail();
        ++i;
        bool ok = true;
        const QString text = FormatValue(args[index], formatString, &ok);
        if (!ok)
            return fail();
        // The width is a minimum and never cuts the text. "{0,6:D3}" with 7 gives three spaces and
        // 007, and a width of -6 puts the spaces after it.
        const qsizetype pad = width - text.size();
        if (pad > 0)
            out += leftAlign ? text + QString(pad, u' ') : QString(pad, u' ') + text;
        else
            out += text;
    }
    if (okOut)
        *okOut = true;
    return out;
}

} // namespace fw
