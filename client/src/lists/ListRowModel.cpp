#include "lists/ListRowModel.h"

int ListRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_Rows.size());
}

QVariant ListRowModel::data(const QModelIndex& index, int role) const
{
    const ListItemData* row = Row(index.row());
    if (!row || index.parent().isValid())
        return {};
    switch (role) {
    case MainRole:
        return row->Main;
    case DescriptionRole:
        return row->Description;
    case RightRole:
        return row->Right;
    case TrendRole:
        return row->Trend.value_or(0);
    case HasTrendRole:
        return row->Trend.has_value();
    case SideRole:
        return row->Side.value_or(-1);
    case TimeRole:
        return row->Time;
    case ProgressRole:
        return row->Progress;
    case OwnRole:
        return row->Own;
    case HintRole:
        return row->Hint;
    default:
        return {};
    }
}

QHash<int, QByteArray> ListRowModel::roleNames() const
{
    return {{MainRole, "rowMain"},   {DescriptionRole, "rowDescription"}, {RightRole, "rowRight"},
            {TrendRole, "rowTrend"}, {HasTrendRole, "rowHasTrend"},       {SideRole, "rowSide"},
            {TimeRole, "rowTime"},   {ProgressRole, "rowProgress"},       {OwnRole, "rowOwn"},
            {HintRole, "rowHint"}};
}

void ListRowModel::Clear()
{
    beginResetModel();
    m_Rows.clear();
    endResetModel();
}

void ListRowModel::Append(const ListItemData& item)
{
    const int row = int(m_Rows.size());
    // The range is inclusive, so equal ends announce one row.
    beginInsertRows({}, row, row);
    m_Rows.push_back(item);
    endInsertRows();
}

// The pointer holds only until the next Append or Clear, which may move or destroy the rows.
const ListItemData* ListRowModel::Row(int row) const
{
    return row >= 0 && row < int(m_Rows.size()) ? &m_Rows[size_t(row)] : nullptr;
}
