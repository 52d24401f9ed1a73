#pragma once

#include <QString>

#include "framework/BinaryReader.h"

namespace fw {

// One row of a data table. The row type decides its columns; by convention text column 0 (row
// marker) and column 2 (comment) are ignored, and the binary form holds the same fields in the
// same order. TextRowReader and BinaryReader do the bounds and format checks.
class DataRowBase
{
  public:
    virtual ~DataRowBase() = default;

    virtual int Id() const = 0;
    virtual bool ParseDataRow(const QString& line) = 0;
    virtual bool ParseDataRow(BinaryReader& reader) = 0;
};

} // namespace fw
