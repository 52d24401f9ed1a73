#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace fw {

// Reads the binary row format: 7-bit-encoded integers (little-endian groups of 7 bits, high bit
// set on every byte but the last), strings as a 7-bit-encoded byte length followed by UTF-8,
// bools as one byte (non-zero is true), floats as 4 bytes little-endian IEEE 754.
// Every read is bounds-checked. The first failure is sticky: later reads fail too and leave their
// output untouched, so a row parser can read everything and check Ok() once.
class BinaryReader
{
  public:
    // Keeps a (shared, not deep) copy of the bytes, so a reader made from a temporary stays valid.
    explicit BinaryReader(QByteArray bytes)
        : m_Owned(std::move(bytes)), m_Data(m_Owned.constData()), m_Size(m_Owned.size())
    {
    }
    // Reads memory that the caller keeps alive for the reader's whole life.
    BinaryReader(const char* data, qsizetype size) : m_Data(data), m_Size(size < 0 ? 0 : size) {}

    bool Read7BitEncodedInt32(qint32& value);
    bool Read7BitEncodedInt64(qint64& value);
    bool ReadInt32(qint32& value) { return Read7BitEncodedInt32(value); }
    bool ReadInt64(qint64& value) { return Read7BitEncodedInt64(value); }
    bool ReadString(QString& value);
    bool ReadBool(bool& value);
    bool ReadByte(quint8& value);
    bool ReadFloat(float& value);
    bool ReadBytes(qsizetype count, QByteArray& value);

    bool Ok() const { return m_Error.isEmpty(); }
    QString Error() const { return m_Error; }
    qsizetype Position() const { return m_Pos; }
    qsizetype Remaining() const { return m_Size - m_Pos; }
    bool AtEnd() const { return m_Pos >= m_Size; }

  private:
    bool Fail(const QString& error);

    QByteArray m_Owned;
    const char* m_Data;
    qsizetype m_Size;
    qsizetype m_Pos = 0;
    QString m_Error;
};

} // namespace fw
