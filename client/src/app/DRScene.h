#pragma once

#include "app/DRAssetRow.h"

// One row of the Scene data table (row class "Game.DRScene").
class DRScene : public DRAssetRow
{
  public:
    int BackgroundMusicId = 0;

  protected:
    bool ReadColumns(fw::TextRowReader& reader) override;
    bool ReadColumns(fw::BinaryReader& reader) override;

  private:
    template <class Reader> bool Read(Reader& reader);
};
