#pragma once

#include "lists/ListItemData.h"

#include <QAbstractListModel>

#include <vector>

// The rows of the common list for its ListView: the view makes delegates only for the rows on
// screen, so a list of 99 costs what the ten visible ones cost.
class ListRowModel : public QAbstractListModel
{
    Q_OBJECT
  public:
    enum Role {
        MainRole = Qt::UserRole + 1,
        DescriptionRole,
        RightRole,
        TrendRole,
        HasTrendRole,
        SideRole,
        TimeRole,
        ProgressRole,
        OwnRole,
        HintRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void Clear();
    void Append(const ListItemData& item);
    const ListItemData* Row(int row) const;

  private:
    std::vector<ListItemData> m_Rows;
};
