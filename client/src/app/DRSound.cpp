/*
 * Reads the five sound columns through one template, so both forms share one order. The first
 * failed read stops the chain and leaves later fields untouched.
 */
#include "app/DRSound.h"

#include "framework/TextRowReader.h"

template <class Reader> bool DRSound::Read(Reader& reader)
{
    return reader.ReadInt32(Priority) && reader.ReadBool(Loop) && reader.ReadFloat(Volume) &&
           reader.ReadFloat(SpatialBlend) && reader.ReadFloat(MaxDistance);
}

bool DRSound::ReadColumns(fw::TextRowReader& reader)
{
    return Read(reader);
}

bool DRSound::ReadColumns(fw::BinaryReader& reader)
{
    return Read(reader);
}
