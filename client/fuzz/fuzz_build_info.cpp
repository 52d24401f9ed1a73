#include <cstddef>
#include <cstdint>

// The JSON readers belong to the client's system library, which the fuzz build does not make;
// compiling them here instruments them too.
#include "app/BuildInfo.cpp"
#include "app/JsonFields.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto info = BuildInfo::FromJson(json)) {
        // The URL format is filled in before every version check.
        volatile qsizetype sink =
            QString(info->CheckVersionUrl).replace(QStringLiteral("{0}"), QStringLiteral("Linux")).size();
        (void)sink;
    }
    return 0;
}
