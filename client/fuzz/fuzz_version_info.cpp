#include <cstddef>
#include <cstdint>

// The JSON readers belong to the client's system library, which the fuzz build does not make;
// compiling them here instruments them too.
#include "app/JsonFields.cpp"
#include "app/VersionInfo.cpp"

#include "FuzzJson.h"

// The version file comes from a web host: any bytes must give a VersionInfo or null, nothing
// else, and an object must land in the fields by name and kind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using V = VersionInfo;
    FuzzJson::Run(data, size, &V::FromJson, FuzzJson::Of("ForceUpdateGame", &V::ForceUpdateGame),
                  FuzzJson::Of("LatestGameVersion", &V::LatestGameVersion),
                  FuzzJson::Of("InternalGameVersion", &V::InternalGameVersion),
                  FuzzJson::Of("InternalResourceVersion", &V::InternalResourceVersion),
                  FuzzJson::Of("UpdatePrefixUri", &V::UpdatePrefixUri),
                  FuzzJson::Of("VersionListLength", &V::VersionListLength),
                  FuzzJson::Of("VersionListHashCode", &V::VersionListHashCode),
                  FuzzJson::Of("VersionListCompressedLength", &V::VersionListCompressedLength),
                  FuzzJson::Of("VersionListCompressedHashCode", &V::VersionListCompressedHashCode));
    return 0;
}
