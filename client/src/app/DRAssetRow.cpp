/*
 * Parses id and asset name, then passes the same reader to ReadColumns, so a subclass continues at
 * the next column.
 */
#include "app/DRAssetRow.h"

#include "framework/TextRowReader.h"

bool DRAssetRow::ParseDataRow(const QString& line)
{
    fw::TextRowReader reader(line);
    qint32 id = 0;
    if (!(reader.Skip() && reader.ReadInt32(id) && reader.Skip() && reader.ReadString(AssetName) &&
          ReadColumns(reader)))
        return false;
    // Set only once the whole row has parsed; after a failure the old id stays, though AssetName
    // may already have changed.
    m_Id = id;
    return true;
}

bool DRAssetRow::ParseDataRow(fw::BinaryReader& reader)
{
    qint32 id = 0;
    if (!(reader.ReadInt32(id) && reader.ReadString(AssetName) && ReadColumns(reader)))
        return false;
    m_Id = id;
    return true;
}

bool DRAssetRow::ReadColumns(fw::TextRowReader&)
{
    return true;
}

bool DRAssetRow::ReadColumns(fw::BinaryReader&)
{
    return true;
}
