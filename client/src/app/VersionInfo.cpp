/*
 * Fills a VersionInfo from JSON text: the text is parsed once, then the fields are read one by one
 * over their defaults.
 */
#include "app/VersionInfo.h"

#include "app/JsonFields.h"

std::unique_ptr<VersionInfo> VersionInfo::FromJson(const QByteArray& json)
{
    const auto object = JsonFields::ParseObject(json);
    if (!object)
        return nullptr;
    auto info = std::make_unique<VersionInfo>();
    // Keys are written out as strings, so renaming a field in the class does not change the file
    // format, and a new field needs its own line here.
    JsonFields::Read(*object, "ForceUpdateGame", info->ForceUpdateGame);
    JsonFields::Read(*object, "LatestGameVersion", info->LatestGameVersion);
    JsonFields::Read(*object, "InternalGameVersion", info->InternalGameVersion);
    JsonFields::Read(*object, "InternalResourceVersion", info->InternalResourceVersion);
    JsonFields::Read(*object, "UpdatePrefixUri", info->UpdatePrefixUri);
    JsonFields::Read(*object, "VersionListLength", info->VersionListLength);
    JsonFields::Read(*object, "VersionListHashCode", info->VersionListHashCode);
    JsonFields::Read(*object, "VersionListCompressedLength", info->VersionListCompressedLength);
    JsonFields::Read(*object, "VersionListCompressedHashCode", info->VersionListCompressedHashCode);
    return info;
}
