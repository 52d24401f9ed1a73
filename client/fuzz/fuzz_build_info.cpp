#include <cstddef>
#include <cstdint>

// The JSON readers belong to the client's system library, which the fuzz build does not make;
// compiling them here instruments them too.
#include "app/BuildInfo.cpp"
#include "app/JsonFields.cpp"

#include "FuzzJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using B = BuildInfo;
    const auto info =
        FuzzJson::Run(data, size, &B::FromJson, FuzzJson::Of("GameVersion", &B::GameVersion),
                      FuzzJson::Of("InternalGameVersion", &B::InternalGameVersion),
                      FuzzJson::Of("CheckVersionUrl", &B::CheckVersionUrl),
                      FuzzJson::Of("WindowsAppUrl", &B::WindowsAppUrl), FuzzJson::Of("MacOSAppUrl", &B::MacOSAppUrl),
                      FuzzJson::Of("IOSAppUrl", &B::IOSAppUrl), FuzzJson::Of("AndroidAppUrl", &B::AndroidAppUrl));
    if (info) {
        // The URL format is filled in before every version check.
        volatile qsizetype sink =
            QString(info->CheckVersionUrl).replace(QStringLiteral("{0}"), QStringLiteral("Linux")).size();
        (void)sink;
    }
    return 0;
}
