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
    using K = FuzzJson::Kind;
    const FuzzJson json(data, size,
                        {{"ForceUpdateGame", K::Bool},
                         {"LatestGameVersion", K::String},
                         {"InternalGameVersion", K::Int},
                         {"InternalResourceVersion", K::Int},
                         {"UpdatePrefixUri", K::String},
                         {"VersionListLength", K::Int},
                         {"VersionListHashCode", K::Int},
                         {"VersionListCompressedLength", K::Int},
                         {"VersionListCompressedHashCode", K::Int}});
    const auto info = VersionInfo::FromJson(json.Text());
    json.CheckResult(info != nullptr);
    if (!info)
        return 0;
    const VersionInfo d;
    json.Check("ForceUpdateGame", info->ForceUpdateGame, d.ForceUpdateGame);
    json.Check("LatestGameVersion", info->LatestGameVersion, d.LatestGameVersion);
    json.Check("InternalGameVersion", info->InternalGameVersion, d.InternalGameVersion);
    json.Check("InternalResourceVersion", info->InternalResourceVersion, d.InternalResourceVersion);
    json.Check("UpdatePrefixUri", info->UpdatePrefixUri, d.UpdatePrefixUri);
    json.Check("VersionListLength", info->VersionListLength, d.VersionListLength);
    json.Check("VersionListHashCode", info->VersionListHashCode, d.VersionListHashCode);
    json.Check("VersionListCompressedLength", info->VersionListCompressedLength, d.VersionListCompressedLength);
    json.Check("VersionListCompressedHashCode", info->VersionListCompressedHashCode, d.VersionListCompressedHashCode);
    return 0;
}
