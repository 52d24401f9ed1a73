#include "framework/DataTableBase.h"

#include <QStringList>
#include <type_traits>

#include "engine/Log.h"
#include "framework/AssetDataReader.h"
#include "framework/EventComponent.h"
#include "framework/FrameworkEntry.h"
#include "framework/LoadDataTableFailureEventArgs.h"
#include "framework/LoadDataTableSuccessEventArgs.h"
#include "framework/TextRowReader.h"

namespace fw {

DataTableBase::DataTableBase(std::type_index rowType, const QString& rowTypeName, const QString& name)
    : m_RowType(rowType), m_RowTypeName(rowTypeName), m_Name(name)
{
}

DataTableBase::~DataTableBase() = default;

QString DataTableBase::FullName() const
{
    // Row type "Game.DRUIForm" with the name "Main" gives "Game.DRUIForm.Main"; with an empty
    // name, just "Game.DRUIForm".
    return m_Name.isEmpty() ? m_RowTypeName : m_RowTypeName + u'.' + m_Name;
}

DataRowBase* DataTableBase::GetDataRowBase(int id) const
{
    const auto it = m_Rows.find(id);
    return it == m_Rows.end() ? nullptr : it->second.get();
}

std::vector<DataRowBase*> DataTableBase::GetAllDataRowBases() const
{
    std::vector<DataRowBase*> rows;
    rows.reserve(m_Rows.size());
    for (const auto& [id, row] : m_Rows)
        rows.push_back(row.get());
    return rows;
}

// Returns false so that callers can record, log and leave in one statement.
bool DataTableBase::Fail(const QString& error)
{
    m_LastError = error;
    Log::Warning(error);
    return false;
}

bool DataTableBase::Commit(std::map<int, std::unique_ptr<DataRowBase>> rows)
{
    // All ids are checked before anything moves, because merge would silently leave clashing rows
    // behind. With 1 and 2 held, a batch of 2 and 3 fails and 3 is not added either.
    for (const auto& [id, row] : rows)
        if (m_Rows.count(id))
            return Fail(QStringLiteral("Data table '%1' already has a row with id '%2'.").arg(FullName()).arg(id));
    // merge relinks map nodes without touching the row objects, so row pointers handed out earlier
    // stay valid.
    m_Rows.merge(rows);
    m_LastError.clear();
    return true;
}

bool DataTableBase::ParseData(const QString& text)
{
    std::map<int, std::unique_ptr<DataRowBase>> rows;
    for (const TextRowReader::Row& line : TextRowReader::Rows(text)) {
        std::unique_ptr<DataRowBase> row = CreateRow();
        if (!row->ParseDataRow(line.text))
            return Fail(QStringLiteral("Can not parse data table '%1' at line %2.").arg(FullName()).arg(line.line));
        const int id = row->Id();
        if (!rows.emplace(id, std::move(row)).second)
            return Fail(QStringLiteral("Data table '%1' has a second row with id '%2' at line %3.")
                            .arg(FullName())
                            .arg(id)
                            .arg(line.line));
    }
    return Commit(std::move(rows));
}

bool DataTableBase::ParseData(const QByteArray& bytes)
{
    std::map<int, std::unique_ptr<DataRowBase>> rows;
    BinaryReader framing(bytes);
    // index counts rows from 1 for the messages. Empty input skips the loop, and committing the
    // empty map succeeds.
    for (int index = 1; !framing.AtEnd(); ++index) {
        qint32 length = 0;
        QByteArray rowBytes;
        // Each row is a length followed by that many bytes. The sign is tested before ReadBytes
        // uses the length, and as that case is no reader error, the message asks framing.Ok() to
        // tell them apart.
        if (!framing.Read7BitEncodedInt32(length) || length < 0 || !framing.ReadBytes(length, rowBytes))
            return Fail(QStringLiteral("Can not parse data table '%1' at row %2: %3.")
                            .arg(FullName())
                            .arg(index)
                            .arg(framing.Ok() ? QStringLiteral("negative row length") : framing.Error()));
        // A separate reader over this row's bytes alone keeps a row from reading into the next
        // one.
        BinaryReader reader(rowBytes);
        std::unique_ptr<DataRowBase> row = CreateRow();
        // The row must use up its bytes exactly: if the length says 12 and the row type reads 8,
        // the load fails with "4 bytes left unread", which exposes a mismatch between columns and
        // data.
        if (!row->ParseDataRow(reader) || !reader.Ok() || !reader.AtEnd())
            return Fail(QStringLiteral("Can not parse data table '%1' at row %2: %3.")
                            .arg(FullName())
                            .arg(index)
                            .arg(!reader.Ok()     ? reader.Error()
                                 : reader.AtEnd() ? QStringLiteral("row is invalid")
                                                  : QStringLiteral("%1 bytes left unread").arg(reader.Remaining())));
        const int id = row->Id();
        if (!rows.emplace(id, std::move(row)).second)
            return Fail(QStringLiteral("Data table '%1' has a second row with id '%2' at row %3.")
                            .arg(FullName())
                            .arg(id)
                            .arg(index));
    }
    return Commit(std::move(rows));
}

EventComponent* DataTableBase::Events() const
{
    return m_Events ? m_Events : FrameworkEntry::Get<EventComponent>();
}

void DataTableBase::ReadData(const QString& assetName, int priority, std::any userData)
{
    ReadAssetData<LoadDataTableSuccessEventArgs, LoadDataTableFailureEventArgs>(
        this, QStringLiteral("Data table"), assetName, priority, std::move(userData),
        [](DataTableBase& table, const QString& name, const QByteArray& bytes, QString& error) {
            // The suffix decides the format, ignoring case: "UIForm.bytes" is read as binary, any
            // other name as UTF-8 text.
            const bool ok = name.endsWith(QLatin1String(".bytes"), Qt::CaseInsensitive)
                                ? table.ParseData(bytes)
                                : table.ParseData(QString::fromUtf8(bytes));
            error = table.LastError();
            return ok;
        },
        [](DataTableBase& table, auto& args) {
            // This callback is generic because it serves both event types; if constexpr keeps the
            // ErrorMessage access out of the success version.
            args.DataRowType = table.m_RowTypeName;
            args.DataTableName = table.m_Name;
            // A failed load is the table's last error as much as a failed parse is.
            if constexpr (std::is_same_v<std::decay_t<decltype(args)>, LoadDataTableFailureEventArgs>)
                table.m_LastError = args.ErrorMessage;
        });
}

} // namespace fw
