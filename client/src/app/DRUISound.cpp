#include "app/DRUISound.h"

#include "framework/TextRowReader.h"

bool DRUISound::ParseDataRow(const QString& line)
{
    // Column 0 is the row marker and column 2 a comment.
    fw::TextRowReader reader(line);
    qint32 idValue = 0;
    qint32 priorityValue = 0;
    const bool ok = reader.Skip() && reader.ReadInt32(idValue) && reader.Skip() && reader.ReadString(AssetName) &&
                    reader.ReadInt32(priorityValue) && reader.ReadFloat(Volume);
    if (!ok)
        return false;
    m_Id = idValue;
    Priority = priorityValue;
    return true;
}

bool DRUISound::ParseDataRow(fw::BinaryReader& reader)
{
    qint32 idValue = 0;
    qint32 priorityValue = 0;
    const bool ok = reader.ReadInt32(idValue) && reader.ReadString(AssetName) && reader.ReadInt32(priorityValue) &&
                    reader.ReadFloat(Volume);
    if (!ok)
        return false;
    m_Id = idValue;
    Priority = priorityValue;
    return true;
}
