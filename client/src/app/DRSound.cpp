#include "app/DRSound.h"

#include "framework/TextRowReader.h"

bool DRSound::ParseDataRow(const QString& line)
{
    // Column 0 is the row marker and column 2 a comment.
    fw::TextRowReader reader(line);
    qint32 idValue = 0;
    qint32 priorityValue = 0;
    const bool ok = reader.Skip() && reader.ReadInt32(idValue) && reader.Skip() && reader.ReadString(AssetName) &&
                    reader.ReadInt32(priorityValue) && reader.ReadBool(Loop) && reader.ReadFloat(Volume) &&
                    reader.ReadFloat(SpatialBlend) && reader.ReadFloat(MaxDistance);
    if (!ok)
        return false;
    m_Id = idValue;
    Priority = priorityValue;
    return true;
}

bool DRSound::ParseDataRow(fw::BinaryReader& reader)
{
    qint32 idValue = 0;
    qint32 priorityValue = 0;
    const bool ok = reader.ReadInt32(idValue) && reader.ReadString(AssetName) && reader.ReadInt32(priorityValue) &&
                    reader.ReadBool(Loop) && reader.ReadFloat(Volume) && reader.ReadFloat(SpatialBlend) &&
                    reader.ReadFloat(MaxDistance);
    if (!ok)
        return false;
    m_Id = idValue;
    Priority = priorityValue;
    return true;
}
