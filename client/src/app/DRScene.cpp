/*
 * Reads the background music id after the asset name, with one template serving both reader types.
 */
#include "app/DRScene.h"

#include "framework/TextRowReader.h"

template <class Reader> bool DRScene::Read(Reader& reader)
{
    return reader.ReadInt32(BackgroundMusicId);
}

bool DRScene::ReadColumns(fw::TextRowReader& reader)
{
    return Read(reader);
}

bool DRScene::ReadColumns(fw::BinaryReader& reader)
{
    return Read(reader);
}
