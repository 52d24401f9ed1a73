/*
 * Percent-encodes text over the bytes of its UTF-8 form and decodes it again, refusing null
 * strings in both directions.
 */
#include "net/WebUtility.h"

#include <QByteArray>

#include <stdexcept>

QString WebUtility::EscapeString(const QString& text)
{
    if (text.isNull())
        throw std::invalid_argument("WebUtility::EscapeString: text is null");
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    // Room for the worst case, in which each byte becomes three characters.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // Plain char may be signed: without the cast a byte such as 0xC3 could turn negative and
        // index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out.append(QLatin1Char(static_cast<char>(byte)));
        } else {
            out.append(QLatin1Char('%'));
            // High four bits first: a space, 0x20, gives %20.
            out.append(QLatin1Char(kHex[byte >> 4]));
            out.append(QLatin1Char(kHex[byte & 0xF]));
        }
    }
    return out;
}

QString WebUtility::UnescapeString(const QString& text)
{
    if (text.isNull())
        throw std::invalid_argument("WebUtility::UnescapeString: text is null");
    // Only % sequences are decoded, so a plus sign stays a plus.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}
