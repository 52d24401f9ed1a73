/*
 * Makes itself the global asset loader for as long as it lives, so components under test find the
 * bytes without being handed the loader. Callbacks need a running event loop to arrive.
 */
#pragma once

#include <QHash>
#include <QTimer>

#include "framework/AssetLoader.h"

// Serves assets from memory and answers on a later event-loop turn, as the resource layer does.
class MemoryAssetLoader : public fw::IAssetLoader
{
  public:
    MemoryAssetLoader() { fw::AssetLoader::Set(this); }
    // Clears the global pointer so that later code can't reach a destroyed loader.
    ~MemoryAssetLoader() override { fw::AssetLoader::Set(nullptr); }

    void Put(const QString& name, const QByteArray& bytes) { m_Assets.insert(name, bytes); }

    void LoadAsset(const QString& assetName, int priority, fw::AssetLoadSuccess success,
                   fw::AssetLoadFailure failure) override
    {
        lastPriority = priority;
        const auto it = m_Assets.constFind(assetName);
        const bool found = it != m_Assets.cend();
        const QByteArray bytes = found ? *it : QByteArray();
        // Copies all it needs and doesn't use `this`, so a pending answer survives the loader and
        // ignores later Put calls.
        QTimer::singleShot(0, [=] {
            if (found)
                success(assetName, bytes, 0.5f);
            else
                failure(assetName, QStringLiteral("Asset '%1' is missing.").arg(assetName));
        });
    }

    QString ResolvePath(const QString& assetName) const override { return assetName; }

    // Stays -1 until the first request.
    int lastPriority = -1;

  private:
    QHash<QString, QByteArray> m_Assets;
};
