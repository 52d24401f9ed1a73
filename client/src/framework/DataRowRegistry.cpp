/*
 * Maps class names to a row type and a table factory, in one hash that all the static methods
 * share. Register fills it, and CreateTable looks a name up and runs the stored factory, giving
 * null for an unknown name.
 */
#include "framework/DataRowRegistry.h"

#include <QHash>
#include <map>

#include "engine/Log.h"

namespace fw {

namespace {
struct Entry
{
    std::type_index rowType;
    DataRowRegistry::TableFactory factory;
};

QHash<QString, Entry>& Entries()
{
    // Built on first call, so a Register call made during static initialisation of another source
    // file finds it ready.
    static QHash<QString, Entry> entries;
    return entries;
}
} // namespace

bool DataRowRegistry::Register(const QString& className, std::type_index rowType, TableFactory factory)
{
    // An empty std::function would throw when CreateTable calls it, so it is turned away here.
    if (className.isEmpty() || !factory) {
        Log::Error(QStringLiteral("Data row type is invalid."));
        return false;
    }
    if (Entries().contains(className)) {
        Log::Error(QStringLiteral("Data row type '%1' is already registered.").arg(className));
        return false;
    }
    Entries().insert(className, Entry{rowType, std::move(factory)});
    return true;
}

bool DataRowRegistry::Unregister(const QString& className)
{
    return Entries().remove(className) > 0;
}

bool DataRowRegistry::Has(const QString& className)
{
    return Entries().contains(className);
}

std::optional<std::type_index> DataRowRegistry::TypeOf(const QString& className)
{
    const auto it = Entries().constFind(className);
    if (it == Entries().cend())
        return std::nullopt;
    return it->rowType;
}

QString DataRowRegistry::NameOf(std::type_index rowType)
{
    // The hash is keyed by name, so this is a linear search; for a type registered under two
    // names, either may come back.
    for (auto it = Entries().cbegin(); it != Entries().cend(); ++it)
        if (it->rowType == rowType)
            return it.key();
    return {};
}

std::unique_ptr<DataTableBase> DataRowRegistry::CreateTable(const QString& className, const QString& tableName)
{
    const auto it = Entries().constFind(className);
    if (it == Entries().cend())
        return nullptr;
    return it->factory(tableName);
}

} // namespace fw
