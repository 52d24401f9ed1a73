#include <cstddef>
#include <cstdint>

// The JSON readers belong to the client's system library, which the fuzz build does not make;
// compiling them here instruments them too.
#include "app/JsonFields.cpp"
#include "app/VersionInfo.cpp"

// The version file comes from a web host: any bytes must give a VersionInfo or null, nothing else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto info = VersionInfo::FromJson(json)) {
        volatile qsizetype sink = info->LatestGameVersion.size() + info->UpdatePrefixUri.size();
        (void)sink;
    }
    return 0;
}
