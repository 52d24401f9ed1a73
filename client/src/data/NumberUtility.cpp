#include "data/NumberUtility.h"

#include "app/GameEntry.h"
#include "data/MoneyUtility.h"
#include "framework/LocalizationComponent.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

QString NumberUtility::GetString(int64_t count)
{
    return Segmented(static_cast<double>(count), StartSegmentNumber, MaxSegmentIndex, QString::number(count));
}

QString NumberUtility::Segmented(double value, double threshold, int maxSegmentIndex, const QString& plain)
{
    // Negative values are never above a threshold, so they always print plainly.
    if (!(value > threshold))
        return plain;
    const double step = SegmentStep();
    int index = 0;
    while (value > step && index < maxSegmentIndex) {
        value /= step;
        ++index;
    }
    value = MoneyUtility::RoundToPoint3(value);
    QString unit;
    if (GameEntry::Localization)
        unit = GameEntry::Localization->GetString(QStringLiteral("Common.Number.Segment.%1").arg(index));
    return GeneralText(value) + unit;
}

double NumberUtility::SegmentStep()
{
    if (GameEntry::Localization) {
        const fw::Language language = GameEntry::Localization->Language();
        if (language == fw::Language::ChineseSimplified || language == fw::Language::ChineseTraditional)
            return 10000.0;
        return 1000.0;
    }
    return 10000.0;
}

QString NumberUtility::GeneralText(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return value == 0.0 ? QStringLiteral("0") : QString::number(value);

    // Fifteen significant digits absorb the representation error of the × 0.001 product
    // (raw 12345 prints 12.345), then the digits are laid out without an exponent.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const char* e = std::strchr(buffer, 'e');
    const int exponent = std::atoi(e + 1);
    QString digits;
    for (const char* p = buffer; p != e; ++p) {
        if (*p != '.')
            digits += QLatin1Char(*p);
    }

    QString whole;
    QString fraction;
    if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            whole += i < digits.size() ? digits[i] : QLatin1Char('0');
        if (exponent + 1 < digits.size())
            fraction = digits.mid(exponent + 1);
    } else {
        whole = QStringLiteral("0");
        fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    QString text = value < 0 ? QStringLiteral("-") : QString();
    text += whole;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return text;
}

QString NumberUtility::GetSignedPercentage(int hundredthsOfPercent)
{
    const QString sign = hundredthsOfPercent >= 0 ? QStringLiteral("+") : QString();
    return sign + GeneralText(hundredthsOfPercent * 0.01) + QLatin1Char('%');
}
