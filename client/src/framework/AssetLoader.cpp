/*
 * Publishes the current loader through one atomic pointer, so Set and Get need no lock.
 */
#include "framework/AssetLoader.h"

#include <atomic>

namespace fw {

namespace {
std::atomic<IAssetLoader*> s_Loader{nullptr};
}

void AssetLoader::Set(IAssetLoader* loader)
{
    s_Loader.store(loader);
}

IAssetLoader* AssetLoader::Get()
{
    return s_Loader.load();
}

} // namespace fw
