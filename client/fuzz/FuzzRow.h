/*
 * Parses one five-field row from text or from a binary reader, in the same field order. The text
 * form also skips a column before and after the id. Single read results are ignored, so later
 * reads are still called after a failure, and Ok() gives the verdict.
 */
#pragma once

#include "framework/DataRowBase.h"
#include "framework/TextRowReader.h"

// A row using every field kind the readers offer, so each read path is reached.
class FuzzRow : public fw::DataRowBase
{
  public:
    int Id() const override { return m_Id; }
    bool ParseDataRow(const QString& line) override
    {
        fw::TextRowReader r(line);
        r.Skip();
        r.ReadInt32(m_Id);
        r.Skip();
        r.ReadString(m_Name);
        r.ReadBool(m_Flag);
        r.ReadFloat(m_Volume);
        r.ReadInt64(m_Big);
        return r.Ok();
    }
    bool ParseDataRow(fw::BinaryReader& r) override
    {
        r.Read7BitEncodedInt32(m_Id);
        r.ReadString(m_Name);
        r.ReadBool(m_Flag);
        r.ReadFloat(m_Volume);
        r.Read7BitEncodedInt64(m_Big);
        return r.Ok();
    }

  private:
    qint32 m_Id = 0;
    QString m_Name;
    bool m_Flag = false;
    float m_Volume = 0;
    qint64 m_Big = 0;
};
