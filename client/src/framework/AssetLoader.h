#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace fw {

using AssetLoadSuccess = std::function<void(const QString& assetName, const QByteArray& bytes, float duration)>;
using AssetLoadFailure = std::function<void(const QString& assetName, const QString& errorMessage)>;

// Where asset bytes come from is the resource layer's decision; the data components only ask.
// Implementations call back on the main thread on a later frame, never inside LoadAsset, so a
// caller can finish its own bookkeeping before the result arrives.
class IAssetLoader
{
  public:
    virtual ~IAssetLoader() = default;
    virtual void LoadAsset(const QString& assetName, int priority, AssetLoadSuccess success,
                           AssetLoadFailure failure) = 0;
    virtual QString ResolvePath(const QString& assetName) const = 0;
};

// The process-wide loader (not owned). Null until the resource component installs itself.
class AssetLoader
{
  public:
    static void Set(IAssetLoader* loader);
    static IAssetLoader* Get();
};

} // namespace fw
