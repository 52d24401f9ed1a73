#include <cstddef>
#include <cstdint>

#include "FuzzRow.h"
#include "engine/Log.h"
#include "framework/BinaryReader.h"
#include "framework/DataTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Log::SetEchoToStderr(false), true);
    (void)quiet;
    // Reads straight from the fuzzer's buffer, so ASan catches any read past its end.
    const auto* bytes = reinterpret_cast<const char*>(data);

    fw::BinaryReader reader(bytes, qsizetype(size));
    FuzzRow row;
    row.ParseDataRow(reader);

    fw::DataTable<FuzzRow> table(QStringLiteral("Fuzz.DRRow"), QString());
    table.ParseData(QByteArray::fromRawData(bytes, qsizetype(size)));
    return 0;
}
