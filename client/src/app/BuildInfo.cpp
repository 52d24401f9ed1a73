/*
 * Builds a BuildInfo from JSON by reading each field under its own name. Only text that is not an
 * object gives null; single fields are not checked here, so "{}" yields a BuildInfo with
 * InternalGameVersion 0.
 */
#include "app/BuildInfo.h"

#include "app/JsonFields.h"

std::unique_ptr<BuildInfo> BuildInfo::FromJson(const QByteArray& json)
{
    const auto object = JsonFields::ParseObject(json);
    if (!object)
        return nullptr;
    auto info = std::make_unique<BuildInfo>();
    JsonFields::Read(*object, "GameVersion", info->GameVersion);
    JsonFields::Read(*object, "InternalGameVersion", info->InternalGameVersion);
    JsonFields::Read(*object, "CheckVersionUrl", info->CheckVersionUrl);
    JsonFields::Read(*object, "WindowsAppUrl", info->WindowsAppUrl);
    JsonFields::Read(*object, "MacOSAppUrl", info->MacOSAppUrl);
    JsonFields::Read(*object, "IOSAppUrl", info->IOSAppUrl);
    JsonFields::Read(*object, "AndroidAppUrl", info->AndroidAppUrl);
    return info;
}
