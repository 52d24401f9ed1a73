/*
 * Fills a row from a text or binary reader through one template, so both formats share the column
 * order.
 */
#include "app/DRUISound.h"

#include "framework/TextRowReader.h"

template <class Reader> bool DRUISound::Read(Reader& reader)
{
    return reader.ReadInt32(Priority) && reader.ReadFloat(Volume);
}

bool DRUISound::ReadColumns(fw::TextRowReader& reader)
{
    return Read(reader);
}

bool DRUISound::ReadColumns(fw::BinaryReader& reader)
{
    return Read(reader);
}
