/*
 * Gives typed and untyped access to data tables held under a pair of row type and name. The typed
 * lookups reduce T to its type_index and share the untyped functions, while the string overloads
 * ask DataRowRegistry for the type or the table. Returned pointers are borrowed and last until the
 * table is destroyed or the component shuts down.
 */
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/DataRowRegistry.h"
#include "framework/DataTable.h"
#include "framework/FrameworkComponent.h"

namespace fw {

class EventComponent;

// Data tables by row type and (optional) name. One table per pair.
class DataTableComponent : public FrameworkComponent
{
    Q_OBJECT
  public:
    explicit DataTableComponent(QObject* parent = nullptr);
    ~DataTableComponent() override;

    QString Name() const override { return QStringLiteral("DataTable"); }

    // Call before creating tables: Add passes on the pointer held at that moment.
    void SetEventComponent(EventComponent* events) { m_Events = events; }

    // Null (error log) when a table of that type and name exists already.
    template <class T> DataTable<T>* CreateDataTable(const QString& name = {})
    {
        // A row type without a registered name still gets a table, labelled with the
        // implementation's type name; the key uses the type itself, so the label does not affect
        // lookup.
        QString rowTypeName = DataRowRegistry::NameOf(typeid(T));
        if (rowTypeName.isEmpty())
            rowTypeName = QString::fromLatin1(typeid(T).name());
        return static_cast<DataTable<T>*>(Add(std::make_unique<DataTable<T>>(rowTypeName, name)));
    }
    // Through DataRowRegistry; null (error log) for an unknown row type or an existing table.
    DataTableBase* CreateDataTable(const QString& rowTypeName, const QString& tableName = {});

    template <class T> DataTable<T>* GetDataTable(const QString& name = {}) const
    {
        // Unchecked cast: whatever is stored under T's type has to be a DataTable of T.
        return static_cast<DataTable<T>*>(GetDataTable(std::type_index(typeid(T)), name));
    }
    DataTableBase* GetDataTable(std::type_index rowType, const QString& name = {}) const;
    DataTableBase* GetDataTable(const QString& rowTypeName, const QString& name = {}) const;

    template <class T> bool HasDataTable(const QString& name = {}) const { return GetDataTable<T>(name) != nullptr; }
    bool HasDataTable(const QString& rowTypeName, const QString& name = {}) const
    {
        return GetDataTable(rowTypeName, name) != nullptr;
    }

    template <class T> bool DestroyDataTable(const QString& name = {})
    {
        return DestroyDataTable(GetDataTable(std::type_index(typeid(T)), name));
    }
    bool DestroyDataTable(DataTableBase* table);

    int Count() const { return static_cast<int>(m_Tables.size()); }
    std::vector<DataTableBase*> GetAllDataTables() const;

    void Shutdown() override;

  private:
    DataTableBase* Add(std::unique_ptr<DataTableBase> table);

    EventComponent* m_Events = nullptr;
    // Sorted by type_index first, whose order is up to the implementation, so listing does not
    // follow creation order.
    std::map<std::pair<std::type_index, QString>, std::unique_ptr<DataTableBase>> m_Tables;
};

} // namespace fw
