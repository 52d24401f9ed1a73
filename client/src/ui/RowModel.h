#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace ui {

// The rows of a recycling list (a ListView and its delegate), each a `T` as the reply gave it.
// Every role is a name and how to read it from a row: the delegate takes it as its required
// property of the same name, and it is worked out only for the rows the view shows, so a reply of
// 1,000 rows costs what its visible ten cost. A refresh changes the rows in place, so the view keeps
// its place and the rows it made; one row can change alone (a price that moved).
template <class T> class RowModel : public QAbstractListModel
{
  public:
    using Role = std::pair<QByteArray, std::function<QVariant(const T&)>>;

    explicit RowModel(std::vector<Role> roles, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_Roles(std::move(roles))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Count(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const T* row = index.parent().isValid() ? nullptr : Row(index.row());
        const int which = role - Qt::UserRole - 1;
        if (!row || which < 0 || which >= int(m_Roles.size()))
            return {};
        return m_Roles[size_t(which)].second(*row);
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (size_t i = 0; i < m_Roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + int(i), m_Roles[i].first);
        return names;
    }

    int Count() const { return int(m_Rows.size()); }
    const T* Row(int row) const { return row >= 0 && row < Count() ? &m_Rows[size_t(row)] : nullptr; }
    const std::vector<T>& Rows() const { return m_Rows; }
    // The first row `match` accepts, or -1.
    template <class Match> int FindIf(Match match) const
    {
        for (int i = 0; i < Count(); ++i)
            if (match(m_Rows[size_t(i)]))
                return i;
        return -1;
    }

    // Makes the rows `rows`: those the list has already change in place, the rest come or go at
    // the end.
    void Update(std::vector<T> rows)
    {
        const int kept = std::min(Count(), int(rows.size()));
        if (Count() > int(rows.size())) {
            beginRemoveRows({}, kept, Count() - 1);
            m_Rows.resize(size_t(kept));
            endRemoveRows();
        }
        for (int i = 0; i < kept; ++i)
            m_Rows[size_t(i)] = std::move(rows[size_t(i)]);
        if (kept > 0)
            emit dataChanged(index(0), index(kept - 1));
        if (int(rows.size()) > kept) {
            beginInsertRows({}, kept, int(rows.size()) - 1);
            for (size_t i = size_t(kept); i < rows.size(); ++i)
                m_Rows.push_back(std::move(rows[i]));
            endInsertRows();
        }
    }
    // Starts over with `rows` (another list): the view lets go of every row it made.
    void Reset(std::vector<T> rows = {})
    {
        beginResetModel();
        m_Rows = std::move(rows);
        endResetModel();
    }
    void Append(T row)
    {
        beginInsertRows({}, Count(), Count());
        m_Rows.push_back(std::move(row));
        endInsertRows();
    }
    void SetRow(int row, T value)
    {
        if (row < 0 || row >= Count())
            return;
        m_Rows[size_t(row)] = std::move(value);
        emit dataChanged(index(row), index(row));
    }

  private:
    std::vector<Role> m_Roles;
    std::vector<T> m_Rows;
};

} // namespace ui
