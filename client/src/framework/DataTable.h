/*
 * Gives typed access to rows that DataTableBase stores as DataRowBase. CreateRow makes each row
 * the base parses into a T, which is what makes the static_casts on the way out valid. T must
 * derive from DataRowBase and have a default constructor.
 */
#pragma once

#include <vector>

#include "framework/DataTableBase.h"

namespace fw {

template <class T> class DataTable : public DataTableBase
{
  public:
    DataTable(const QString& rowTypeName, const QString& name) : DataTableBase(typeid(T), rowTypeName, name) {}

    // Null when there is no row with that id.
    T* GetDataRow(int id) const { return static_cast<T*>(GetDataRowBase(id)); }

    std::vector<T*> GetAllDataRows() const
    {
        std::vector<T*> rows;
        for (DataRowBase* row : GetAllDataRowBases())
            rows.push_back(static_cast<T*>(row));
        return rows;
    }

    template <class Pred> std::vector<T*> GetDataRows(Pred predicate) const
    {
        // The pointers are borrowed: the table's unique_ptrs still own the rows.
        std::vector<T*> rows;
        for (T* row : GetAllDataRows())
            if (predicate(*row))
                rows.push_back(row);
        return rows;
    }

  protected:
    std::unique_ptr<DataRowBase> CreateRow() const override { return std::make_unique<T>(); }
};

} // namespace fw
