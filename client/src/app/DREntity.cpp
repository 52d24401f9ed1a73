/*
 * Reads an id and an asset name from text or binary. The id goes into a local first and reaches
 * m_Id only when the name was read too, so a failed row keeps its former id.
 */
#include "app/DREntity.h"

#include "framework/TextRowReader.h"

bool DREntity::ParseDataRow(const QString& line)
{
    // Column 0 is the row marker and column 2 a comment.
    fw::TextRowReader reader(line);
    qint32 idValue = 0;
    const bool ok = reader.Skip() && reader.ReadInt32(idValue) && reader.Skip() && reader.ReadString(AssetName);
    if (!ok)
        return false;
    m_Id = idValue;
    return true;
}

bool DREntity::ParseDataRow(fw::BinaryReader& reader)
{
    qint32 idValue = 0;
    const bool ok = reader.ReadInt32(idValue) && reader.ReadString(AssetName);
    if (!ok)
        return false;
    m_Id = idValue;
    return true;
}
