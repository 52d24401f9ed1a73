/*
 * Decodes the input as UTF-8 and gives the same text to two parsers, the data table and the
 * config. After a successful table parse, each row's id is looked up again in the table.
 */
#include <cstddef>
#include <cstdint>

#include "FuzzRow.h"
#include "engine/Log.h"
#include "framework/ConfigComponent.h"
#include "framework/DataTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Log::SetEchoToStderr(false), true);
    (void)quiet;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    fw::DataTable<FuzzRow> table(QStringLiteral("Fuzz.DRRow"), QString());
    if (table.ParseData(text))
        for (FuzzRow* row : table.GetAllDataRows())
            (void)table.GetDataRow(row->Id());

    fw::ConfigComponent config;
    config.ParseData(text);
    return 0;
}
