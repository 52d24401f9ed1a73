#pragma once

#include "app/DRAssetRow.h"

// One row of the UISound data table (row class "Game.DRUISound").
class DRUISound : public DRAssetRow
{
  public:
    int Priority = 0;
    float Volume = 0.0f;

  protected:
    bool ReadColumns(fw::TextRowReader& reader) override;
    bool ReadColumns(fw::BinaryReader& reader) override;

  private:
    template <class Reader> bool Read(Reader& reader);
};
