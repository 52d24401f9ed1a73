/*
 * Feeds one input, decoded as UTF-8, to the formatter directly and again as a dictionary text
 * looked up with arguments.
 */
#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/Log.h"
#include "framework/CompositeFormat.h"
#include "framework/LocalizationComponent.h"

// The input is a format string; the arguments cover every kind a dictionary text is filled with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Log::SetEchoToStderr(false), true);
    (void)quiet;
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    double d = 0;
    // The leading bytes serve twice, as format text and as the bits of a double, so NaN and
    // infinities can turn up too. An input of 5 bytes leaves d at 0.
    if (size >= sizeof d)
        std::memcpy(&d, data, sizeof d);
    // The smallest qint64 is written as a subtraction because 9223372036854775808 does not fit a
    // signed 64-bit literal.
    const QVariantList args{42,
                            qint64(-9223372036854775807LL - 1),
                            d,
                            0.1f,
                            QStringLiteral("\u5b57"),
                            true,
                            QDateTime::fromMSecsSinceEpoch(1700000000000LL),
                            QVariant(),
                            quint64(18446744073709551615ULL)};
    bool ok = false;
    fw::CompositeFormat::Format(format, args, &ok);
    fw::CompositeFormat::GeneralText(d);

    fw::LocalizationComponent localization;
    localization.AddRawString(QStringLiteral("Key"), format);
    localization.GetString(QStringLiteral("Key"), 1, d, QStringLiteral("x"));
    return 0;
}
