#pragma once

#include "framework/DataTableComponent.h"

#include <QString>

// One row of the UIForm data table: which asset a UIFormId opens, in which group, with which flags.
class DRUIForm : public fw::DataRowBase
{
  public:
    int Id() const override { return m_Id; }
    const QString& AssetName() const { return m_AssetName; }
    const QString& UIGroupName() const { return m_UIGroupName; }
    bool AllowMultiInstance() const { return m_AllowMultiInstance; }
    bool PauseCoveredUIForm() const { return m_PauseCoveredUIForm; }

    // Tab-separated: marker, Id, comment, AssetName, UIGroupName, AllowMultiInstance, PauseCoveredUIForm.
    bool ParseDataRow(const QString& dataRowString) override;
    // 7-bit-encoded Id, length-prefixed UTF-8 AssetName and UIGroupName, then one byte per flag.
    bool ParseDataRow(fw::BinaryReader& reader) override;

    // Adds the row type to the registry under "Game.DRUIForm".
    static void Register();

  private:
    int m_Id = 0;
    QString m_AssetName;
    QString m_UIGroupName;
    bool m_AllowMultiInstance = false;
    bool m_PauseCoveredUIForm = false;
};
