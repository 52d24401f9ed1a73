#pragma once

#include "framework/DataRowBase.h"

#include <QString>

// One row of the UISound data table (row class "Game.DRUISound").
class DRUISound : public fw::DataRowBase
{
  public:
    int Id() const override { return m_Id; }
    bool ParseDataRow(const QString& line) override;
    bool ParseDataRow(fw::BinaryReader& reader) override;

    QString AssetName;
    int Priority = 0;
    float Volume = 0.0f;

  private:
    int m_Id = 0;
};
