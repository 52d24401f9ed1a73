#include <cstddef>
#include <cstdint>

// The JSON readers belong to the client's system library, which the fuzz build does not make;
// compiling them here instruments them too.
#include "app/BuildInfo.cpp"
#include "app/JsonFields.cpp"

#include "FuzzJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using K = FuzzJson::Kind;
    const FuzzJson json(data, size,
                        {{"GameVersion", K::String},
                         {"InternalGameVersion", K::Int},
                         {"CheckVersionUrl", K::String},
                         {"WindowsAppUrl", K::String},
                         {"MacOSAppUrl", K::String},
                         {"IOSAppUrl", K::String},
                         {"AndroidAppUrl", K::String}});
    const auto info = BuildInfo::FromJson(json.Text());
    json.CheckResult(info != nullptr);
    if (!info)
        return 0;
    const BuildInfo d;
    json.Check("GameVersion", info->GameVersion, d.GameVersion);
    json.Check("InternalGameVersion", info->InternalGameVersion, d.InternalGameVersion);
    json.Check("CheckVersionUrl", info->CheckVersionUrl, d.CheckVersionUrl);
    json.Check("WindowsAppUrl", info->WindowsAppUrl, d.WindowsAppUrl);
    json.Check("MacOSAppUrl", info->MacOSAppUrl, d.MacOSAppUrl);
    json.Check("IOSAppUrl", info->IOSAppUrl, d.IOSAppUrl);
    json.Check("AndroidAppUrl", info->AndroidAppUrl, d.AndroidAppUrl);
    // The URL format is filled in before every version check.
    volatile qsizetype sink =
        QString(info->CheckVersionUrl).replace(QStringLiteral("{0}"), QStringLiteral("Linux")).size();
    (void)sink;
    return 0;
}
