#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace fw {

class UIFormLogic;

// Maps a form asset name to the C++ class that drives it, so the UI manager can create the logic
// for any asset without knowing the system's form classes.
class UIFormLogicRegistry
{
  public:
    using Factory = std::function<std::unique_ptr<UIFormLogic>()>;

    static void Register(const QString& assetName, Factory factory);
    static bool Has(const QString& assetName);
    // Null when nothing is registered for the asset.
    static std::unique_ptr<UIFormLogic> Create(const QString& assetName);
};

} // namespace fw
