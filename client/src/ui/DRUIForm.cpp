/*
 * Fills a UI form row from either a text line or a binary record and registers the row type. Both
 * parsers read into locals in column order and check the reader once at the end, so the order of
 * the reads must match the data.
 */
#include "ui/DRUIForm.h"

#include "framework/DataRowRegistry.h"
#include "framework/TextRowReader.h"

bool DRUIForm::ParseDataRow(const QString& dataRowString)
{
    fw::TextRowReader reader(dataRowString);
    qint32 id = 0;
    QString assetName;
    QString groupName;
    bool allowMulti = false;
    bool pauseCovered = false;
    reader.Skip();
    reader.ReadInt32(id);
    reader.Skip();
    reader.ReadString(assetName);
    reader.ReadString(groupName);
    reader.ReadBool(allowMulti);
    reader.ReadBool(pauseCovered);
    if (!reader.Ok())
        return false;
    // Members change only after a fully successful read; a bad row leaves the previous values in
    // place.
    m_Id = id;
    m_AssetName = assetName;
    m_UIGroupName = groupName;
    m_AllowMultiInstance = allowMulti;
    m_PauseCoveredUIForm = pauseCovered;
    return true;
}

bool DRUIForm::ParseDataRow(fw::BinaryReader& reader)
{
    qint32 id = 0;
    QString assetName;
    QString groupName;
    bool allowMulti = false;
    bool pauseCovered = false;
    // The binary record has no marker or comment column, so nothing is skipped here.
    reader.Read7BitEncodedInt32(id);
    reader.ReadString(assetName);
    reader.ReadString(groupName);
    reader.ReadBool(allowMulti);
    reader.ReadBool(pauseCovered);
    if (!reader.Ok())
        return false;
    m_Id = id;
    m_AssetName = assetName;
    m_UIGroupName = groupName;
    m_AllowMultiInstance = allowMulti;
    m_PauseCoveredUIForm = pauseCovered;
    return true;
}

void DRUIForm::Register()
{
    // The check keeps a repeated call from registering the name twice.
    if (!fw::DataRowRegistry::Has(QStringLiteral("Game.DRUIForm")))
        fw::DataRowRegistry::Register<DRUIForm>(QStringLiteral("Game.DRUIForm"));
}
