/*
 * Decodes values one after another from a byte buffer, moving a shared position forward. Each read
 * checks the sticky error and the remaining bytes before it touches the data, and assigns its
 * output only on success. ReadString builds on the 7-bit integer for its length, and ReadBool on
 * ReadByte. A failed read leaves the position where that read began.
 */
#include "framework/BinaryReader.h"

#include <QStringDecoder>
#include <cstring>

namespace fw {

// Keeps the first message and returns false, so callers can write `return Fail(...)`. Restore
// m_Pos before the call, since the message records it.
bool BinaryReader::Fail(const QString& error)
{
    if (m_Error.isEmpty())
        m_Error = QStringLiteral("%1 at byte %2").arg(error).arg(m_Pos);
    return false;
}

bool BinaryReader::Read7BitEncodedInt32(qint32& value)
{
    if (!Ok())
        return false;
    quint32 result = 0;
    const qsizetype start = m_Pos;
    for (int i = 0; i < 5; ++i) {
        if (m_Pos >= m_Size) {
            m_Pos = start;
            return Fail(QStringLiteral("Truncated 7-bit integer"));
        }
        const quint8 b = static_cast<quint8>(m_Data[m_Pos++]);
        // The fifth byte carries the top 4 bits only; anything more would not fit in 32 bits.
        if (i == 4 && b > 0x0F) {
            m_Pos = start;
            return Fail(QStringLiteral("7-bit integer is too long for 32 bits"));
        }
        // The bytes AC 02 give 0x2C, then 2 shifted left by 7: 44 + 256 = 300.
        result |= static_cast<quint32>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) {
            // Negative numbers come as their 32-bit pattern, so -1 takes five bytes: FF FF FF FF
            // 0F.
            value = static_cast<qint32>(result);
            return true;
        }
    }
    m_Pos = start;
    return Fail(QStringLiteral("7-bit integer is too long for 32 bits"));
}

bool BinaryReader::Read7BitEncodedInt64(qint64& value)
{
    if (!Ok())
        return false;
    quint64 result = 0;
    const qsizetype start = m_Pos;
    for (int i = 0; i < 10; ++i) {
        if (m_Pos >= m_Size) {
            m_Pos = start;
            return Fail(QStringLiteral("Truncated 7-bit integer"));
        }
        const quint8 b = static_cast<quint8>(m_Data[m_Pos++]);
        // Nine bytes carry 63 bits, which leaves a single bit for the tenth.
        if (i == 9 && b > 0x01) {
            m_Pos = start;
            return Fail(QStringLiteral("7-bit integer is too long for 64 bits"));
        }
        result |= static_cast<quint64>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) {
            value = static_cast<qint64>(result);
            return true;
        }
    }
    m_Pos = start;
    return Fail(QStringLiteral("7-bit integer is too long for 64 bits"));
}

bool BinaryReader::ReadString(QString& value)
{
    const qsizetype start = m_Pos;
    qint32 length = 0;
    if (!Read7BitEncodedInt32(length))
        return false;
    // Checked before decoding, so a corrupt length can neither read past the buffer nor cause a
    // huge allocation.
    if (length < 0 || length > Remaining()) {
        m_Pos = start;
        return Fail(QStringLiteral("String length %1 exceeds the %2 remaining bytes").arg(length).arg(Remaining()));
    }
    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(m_Data + m_Pos, length));
    // The decoding happens when its result is turned into the QString above, so the error flag is
    // meaningful only after that.
    if (decoder.hasError()) {
        m_Pos = start;
        return Fail(QStringLiteral("String is not valid UTF-8"));
    }
    m_Pos += length;
    value = std::move(text);
    return true;
}

bool BinaryReader::ReadByte(quint8& value)
{
    if (!Ok())
        return false;
    if (m_Pos >= m_Size)
        return Fail(QStringLiteral("Truncated byte"));
    value = static_cast<quint8>(m_Data[m_Pos++]);
    return true;
}

bool BinaryReader::ReadBool(bool& value)
{
    quint8 b = 0;
    if (!ReadByte(b))
        return false;
    value = b != 0;
    return true;
}

bool BinaryReader::ReadFloat(float& value)
{
    if (!Ok())
        return false;
    if (Remaining() < 4)
        return Fail(QStringLiteral("Truncated float"));
    const auto* p = reinterpret_cast<const unsigned char*>(m_Data + m_Pos);
    // Built by shifts, so the host's byte order does not matter: 00 00 80 3F becomes 0x3F800000,
    // which is 1.0.
    const quint32 bits = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    std::memcpy(&value, &bits, sizeof value);
    m_Pos += 4;
    return true;
}

bool BinaryReader::ReadBytes(qsizetype count, QByteArray& value)
{
    if (!Ok())
        return false;
    if (count < 0 || count > Remaining())
        return Fail(QStringLiteral("%1 bytes asked, %2 remaining").arg(count).arg(Remaining()));
    // A deep copy, so the result outlives the reader and its buffer.
    value = QByteArray(m_Data + m_Pos, count);
    m_Pos += count;
    return true;
}

} // namespace fw
