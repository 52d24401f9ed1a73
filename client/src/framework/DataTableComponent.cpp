/*
 * Owns the data tables in one map and hands out raw pointers to them. Both ways of creating a
 * table end in Add, which refuses a second table under the same row type and name; lookups by type
 * name first resolve the name to a type and then use the same map.
 */
#include "framework/DataTableComponent.h"

#include "engine/Log.h"

namespace fw {

DataTableComponent::DataTableComponent(QObject* parent) : FrameworkComponent(parent) {}

DataTableComponent::~DataTableComponent() = default;

DataTableBase* DataTableComponent::Add(std::unique_ptr<DataTableBase> table)
{
    const auto key = std::make_pair(table->RowType(), table->Name());
    if (m_Tables.count(key)) {
        Log::Error(QStringLiteral("Data table '%1' already exists.").arg(table->FullName()));
        return nullptr;
    }
    // Wired here, once per table: a bus set on the component later does not reach tables already
    // added.
    table->SetEventComponent(m_Events);
    // Taken before the move, which leaves `table` empty.
    DataTableBase* raw = table.get();
    m_Tables.emplace(key, std::move(table));
    return raw;
}

DataTableBase* DataTableComponent::CreateDataTable(const QString& rowTypeName, const QString& tableName)
{
    std::unique_ptr<DataTableBase> table = DataRowRegistry::CreateTable(rowTypeName, tableName);
    if (!table) {
        Log::Error(QStringLiteral("Can not get data row type with class name '%1'.").arg(rowTypeName));
        return nullptr;
    }
    return Add(std::move(table));
}

DataTableBase* DataTableComponent::GetDataTable(std::type_index rowType, const QString& name) const
{
    const auto it = m_Tables.find(std::make_pair(rowType, name));
    return it == m_Tables.end() ? nullptr : it->second.get();
}

DataTableBase* DataTableComponent::GetDataTable(const QString& rowTypeName, const QString& name) const
{
    const auto type = DataRowRegistry::TypeOf(rowTypeName);
    return type ? GetDataTable(*type, name) : nullptr;
}

bool DataTableComponent::DestroyDataTable(DataTableBase* table)
{
    if (!table)
        return false;
    // Erasing the entry destroys the table, so the caller's pointer and other copies of it dangle
    // afterwards.
    return m_Tables.erase(std::make_pair(table->RowType(), table->Name())) > 0;
}

std::vector<DataTableBase*> DataTableComponent::GetAllDataTables() const
{
    std::vector<DataTableBase*> tables;
    for (const auto& [key, table] : m_Tables)
        tables.push_back(table.get());
    return tables;
}

void DataTableComponent::Shutdown()
{
    m_Tables.clear();
}

} // namespace fw
