#pragma once

#include "framework/DataRowBase.h"

#include <QString>

// One row of the Sound data table (row class "Game.DRSound").
class DRSound : public fw::DataRowBase
{
  public:
    int Id() const override { return m_Id; }
    bool ParseDataRow(const QString& line) override;
    bool ParseDataRow(fw::BinaryReader& reader) override;

    QString AssetName;
    int Priority = 0;
    bool Loop = false;
    float Volume = 0.0f;
    float SpatialBlend = 0.0f;
    float MaxDistance = 0.0f;

  private:
    int m_Id = 0;
};
