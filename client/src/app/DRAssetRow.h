#pragma once

#include "framework/DataRowBase.h"

#include <QString>

namespace fw {
class TextRowReader;
}

// Every row of the system's tables starts with an id and an asset name. The text form carries a row
// marker before the id and a comment between id and name; the binary form leaves both out.
class DRAssetRow : public fw::DataRowBase
{
  public:
    int Id() const override { return m_Id; }
    bool ParseDataRow(const QString& line) final;
    bool ParseDataRow(fw::BinaryReader& reader) final;

    QString AssetName;

  protected:
    // The columns after the asset name, which come in the same order in both forms.
    virtual bool ReadColumns(fw::TextRowReader& reader);
    virtual bool ReadColumns(fw::BinaryReader& reader);

  private:
    int m_Id = 0;
};
