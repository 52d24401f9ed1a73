#pragma once

#include <QString>

#include <any>

// Data tables by name: "Music" is a table of Game.DRMusic rows; "Music_Night" names the table
// "Night" of the same row type.
class DataTableExtension
{
  public:
    static inline const QString DataRowClassPrefixName = QStringLiteral("Game.DR");

    // Reads the table asynchronously; the data table events report the result.
    static void LoadDataTable(const QString& dataTableName, const QString& dataTableAssetName, std::any userData);

    // Makes the row types of the system's tables known by class name (Game.DREntity, ...).
    static void RegisterRowTypes();
};
