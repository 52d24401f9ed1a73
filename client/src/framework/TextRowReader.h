#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace fw {

// Reads one text row of a data table column by column: the row is split at tabs and every column
// is trimmed of double quotes. Like BinaryReader, the first failure is sticky.
class TextRowReader
{
  public:
    explicit TextRowReader(const QString& line);

    // A row of a text table and the line it stands on, counted from 1.
    struct Row
    {
        int line = 0;
        QString text;
    };
    // The rows of a text table (config or data table): every line but blank ones and comments (a
    // leading '#'), without its line break and, on the first line, without a byte order mark.
    static QList<Row> Rows(const QString& text);
    static QStringList SplitColumns(const QString& line);

    bool Skip(int count = 1);
    bool ReadInt32(qint32& value);
    bool ReadInt64(qint64& value);
    bool ReadString(QString& value);
    // The words true and false in any letter case.
    bool ReadBool(bool& value);
    bool ReadFloat(float& value);

    bool Ok() const { return m_Error.isEmpty(); }
    QString Error() const { return m_Error; }
    int Position() const { return m_Pos; }
    int ColumnCount() const { return static_cast<int>(m_Columns.size()); }
    bool AtEnd() const { return m_Pos >= m_Columns.size(); }

  private:
    bool Next(QString& column);
    bool Fail(const QString& error);

    QStringList m_Columns;
    int m_Pos = 0;
    QString m_Error;
};

} // namespace fw
