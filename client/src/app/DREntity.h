#pragma once

#include "framework/DataRowBase.h"

#include <QString>

// One row of the Entity data table (row class "Game.DREntity").
class DREntity : public fw::DataRowBase
{
  public:
    int Id() const override { return m_Id; }
    bool ParseDataRow(const QString& line) override;
    bool ParseDataRow(fw::BinaryReader& reader) override;

    QString AssetName;

  private:
    int m_Id = 0;
};
