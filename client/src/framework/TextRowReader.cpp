#include "framework/TextRowReader.h"

#include <cmath>

namespace fw {

namespace {
QString TrimQuotes(QString column)
{
    qsizetype begin = 0;
    qsizetype end = column.size();
    // Every quote at either end goes, not just one pair; a column of quotes alone ends up empty
    // because begin stops at end.
    while (begin < end && column[begin] == u'"')
        ++begin;
    while (end > begin && column[end - 1] == u'"')
        --end;
    return column.mid(begin, end - begin);
}
} // namespace

TextRowReader::TextRowReader(const QString& line) : m_Columns(SplitColumns(line)) {}

QList<TextRowReader::Row> TextRowReader::Rows(const QString& text)
{
    QList<Row> rows;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        rows.append({i + 1, line});
    }
    return rows;
}

QStringList TextRowReader::SplitColumns(const QString& line)
{
    QString text = line;
    // A line from a CRLF file may still carry its carriage return, which would otherwise end up in
    // the last column.
    if (text.endsWith(u'\r'))
        text.chop(1);
    QStringList columns = text.split(u'\t');
    for (QString& c : columns)
        c = TrimQuotes(c);
    return columns;
}

bool TextRowReader::Fail(const QString& error)
{
    if (m_Error.isEmpty())
        m_Error = error;
    return false;
}

bool TextRowReader::Next(QString& column)
{
    if (!Ok())
        return false;
    if (m_Pos >= m_Columns.size())
        return Fail(QStringLiteral("Column %1 is missing").arg(m_Pos));
    column = m_Columns[m_Pos++];
    return true;
}

bool TextRowReader::Skip(int count)
{
    QString ignored;
    for (int i = 0; i < count; ++i)
        if (!Next(ignored))
            return false;
    return true;
}

bool TextRowReader::ReadInt32(qint32& value)
{
    QString c;
    if (!Next(c))
        return false;
    bool ok = false;
    const qint32 v = c.trimmed().toInt(&ok);
    // Next has already moved on, so m_Pos - 1 is the zero-based column that failed; value keeps
    // its old content.
    if (!ok)
        return Fail(QStringLiteral("Column %1 '%2' is not an integer").arg(m_Pos - 1).arg(c));
    value = v;
    return true;
}

bool TextRowReader::ReadInt64(qint64& value)
{
    QString c;
    if (!Next(c))
        return false;
    bool ok = false;
    const qint64 v = c.trimmed().toLongLong(&ok);
    if (!ok)
        return Fail(QStringLiteral("Column %1 '%2' is not an integer").arg(m_Pos - 1).arg(c));
    value = v;
    return true;
}

bool TextRowReader::ReadString(QString& value)
{
    return Next(value);
}

bool TextRowReader::ReadBool(bool& value)
{
    QString c;
    if (!Next(c))
        return false;
    const QString t = c.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        value = true;
    else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        value = false;
    else
        return Fail(QStringLiteral("Column %1 '%2' is not true or false").arg(m_Pos - 1).arg(c));
    return true;
}

bool TextRowReader::ReadFloat(float& value)
{
    QString c;
    if (!Next(c))
        return false;
    bool ok = false;
    const float v = c.trimmed().toFloat(&ok);
    // toFloat accepts words such as inf and nan, which are refused here.
    if (!ok || !std::isfinite(v))
        return Fail(QStringLiteral("Column %1 '%2' is not a number").arg(m_Pos - 1).arg(c));
    value = v;
    return true;
}

} // namespace fw
