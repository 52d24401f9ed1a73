/*
 * Turns a table name into a row class name and an optional table name, creates the table through
 * the data table component and starts reading its asset. The row classes must be registered first,
 * since loading looks up the class in the registry. A request that fails a check is dropped, and
 * the caller gets no result back.
 */
#include "app/DataTableExtension.h"

#include "core/Constant.h"
#include "app/DREntity.h"
#include "app/DRMusic.h"
#include "app/DRScene.h"
#include "app/DRSound.h"
#include "app/DRUISound.h"
#include "core/GameEntry.h"
#include "engine/Log.h"
#include "framework/DataRowRegistry.h"
#include "framework/DataTableComponent.h"

void DataTableExtension::LoadDataTable(const QString& dataTableName, const QString& dataTableAssetName,
                                       std::any userData)
{
    if (dataTableName.isEmpty()) {
        Log::Warning(QStringLiteral("Data table name is invalid."));
        return;
    }
    const QStringList splitedNames = dataTableName.split(QLatin1Char('_'));
    // At most one underscore is accepted: "Music_Night" gives two parts, while "Music_Night_2"
    // gives three and is refused.
    if (splitedNames.size() > 2) {
        Log::Warning(QStringLiteral("Data table name is invalid."));
        return;
    }
    const QString dataRowClassName = DataRowClassPrefixName + splitedNames[0];
    if (!fw::DataRowRegistry::Has(dataRowClassName)) {
        Log::Warning(QStringLiteral("Can not get data row type with class name '%1'.").arg(dataRowClassName));
        return;
    }
    if (!GameEntry::DataTable) {
        Log::Error(QStringLiteral("Data table component is missing; can not load '%1'.").arg(dataTableName));
        return;
    }
    // Without a suffix the table name stays empty, so "Music" gives class "Game.DRMusic" and an
    // unnamed table.
    const QString name = splitedNames.size() > 1 ? splitedNames[1] : QString();
    fw::DataTableBase* dataTable = GameEntry::DataTable->CreateDataTable(dataRowClassName, name);
    if (!dataTable)
        return;
    dataTable->ReadData(dataTableAssetName, Constant::AssetPriority::DataTableAsset, std::move(userData));
}

void DataTableExtension::RegisterRowTypes()
{
    // std::type_identity carries the row type into the lambda without building a row. The lookup
    // before registering lets this method run again without registering a class twice.
    auto add = [](auto tag, const char* name) {
        using Row = typename decltype(tag)::type;
        const QString className = DataRowClassPrefixName + QLatin1String(name);
        if (!fw::DataRowRegistry::Has(className))
            fw::DataRowRegistry::Register<Row>(className);
    };
    add(std::type_identity<DREntity>{}, "Entity");
    add(std::type_identity<DRMusic>{}, "Music");
    add(std::type_identity<DRScene>{}, "Scene");
    add(std::type_identity<DRSound>{}, "Sound");
    add(std::type_identity<DRUISound>{}, "UISound");
}
