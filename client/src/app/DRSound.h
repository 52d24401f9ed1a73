#pragma once

#include "app/DRAssetRow.h"

// One row of the Sound data table (row class "Game.DRSound").
class DRSound : public DRAssetRow
{
  public:
    int Priority = 0;
    bool Loop = false;
    float Volume = 0.0f;
    float SpatialBlend = 0.0f;
    float MaxDistance = 0.0f;

  protected:
    bool ReadColumns(fw::TextRowReader& reader) override;
    bool ReadColumns(fw::BinaryReader& reader) override;

  private:
    template <class Reader> bool Read(Reader& reader);
};
