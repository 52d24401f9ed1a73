#pragma once

#include "framework/DataRowBase.h"

#include <QString>

// One row of the Scene data table (row class "Game.DRScene").
class DRScene : public fw::DataRowBase
{
  public:
    int Id() const override { return m_Id; }
    bool ParseDataRow(const QString& line) override;
    bool ParseDataRow(fw::BinaryReader& reader) override;

    QString AssetName;
    int BackgroundMusicId = 0;

  private:
    int m_Id = 0;
};
