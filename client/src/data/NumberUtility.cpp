#include "data/NumberUtility.h"

#include <algorithm>
#include <cmath>

#include "core/GameEntry.h"
#include "framework/CompositeFormat.h"
#include "framework/LocalizationComponent.h"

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
    value = RoundToPoint3(value);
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
    return fw::CompositeFormat::GeneralText(value);
}

int NumberUtility::Hundredths(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    // The clamp keeps the rounded result within int's range; 12.34 percent becomes 1234.
    return int(std::llround(std::clamp(percent * 100.0, -2.0e9, 2.0e9)));
}

QString NumberUtility::GetSignedPercentage(int hundredthsOfPercent)
{
    const QString sign = hundredthsOfPercent >= 0 ? QStringLiteral("+") : QString();
    return sign + GeneralText(hundredthsOfPercent * 0.01) + QLatin1Char('%');
}

double NumberUtility::RoundHalfToEven(double value)
{
    double whole = 0.0;
    const double fraction = std::modf(value, &whole);
    const bool odd = std::fmod(whole, 2.0) != 0.0;
    if (value >= 0) {
        if (fraction == 0.5)
            return odd ? whole + 1.0 : whole;
        return std::floor(value + 0.5);
    }
    if (fraction == -0.5)
        return odd ? whole - 1.0 : whole;
    return std::ceil(value - 0.5);
}

double NumberUtility::RoundToPoint3(double value)
{
    return RoundHalfToEven(value * 1000.0) * 0.001;
}

QString NumberUtility::SixDigits(int64_t id)
{
    return fw::CompositeFormat::Format(QStringLiteral("{0:D6}"), {qint64(id)});
}
