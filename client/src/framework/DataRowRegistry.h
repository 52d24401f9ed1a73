#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>

#include "framework/DataTable.h"

namespace fw {

// Row types by class name ("Game.DRUIForm"), so a table can be made from a name found in data.
class DataRowRegistry
{
  public:
    using TableFactory = std::function<std::unique_ptr<DataTableBase>(const QString& tableName)>;

    template <class T> static bool Register(const QString& className)
    {
        return Register(className, std::type_index(typeid(T)), [className](const QString& tableName) {
            return std::unique_ptr<DataTableBase>(new DataTable<T>(className, tableName));
        });
    }
    // Refuses an empty name or a name already taken (error log, false).
    static bool Register(const QString& className, std::type_index rowType, TableFactory factory);
    static bool Unregister(const QString& className);

    static bool Has(const QString& className);
    static std::optional<std::type_index> TypeOf(const QString& className);
    // The registered name of a row type; empty when it was never registered.
    static QString NameOf(std::type_index rowType);
    static std::unique_ptr<DataTableBase> CreateTable(const QString& className, const QString& tableName);
};

} // namespace fw
