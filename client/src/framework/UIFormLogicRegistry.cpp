/*
 * Holds form factories in one process-wide table keyed by asset name, where a later registration
 * of a name replaces the earlier one.
 */
#include "framework/UIFormLogicRegistry.h"

#include "framework/UIFormLogic.h"

#include <QHash>

namespace fw {

namespace {
QHash<QString, UIFormLogicRegistry::Factory>& Factories()
{
    // Built on first use, so a Register call made during static initialisation finds the table
    // ready.
    static QHash<QString, UIFormLogicRegistry::Factory> factories;
    return factories;
}
} // namespace

void UIFormLogicRegistry::Register(const QString& assetName, Factory factory)
{
    Factories().insert(assetName, std::move(factory));
}

bool UIFormLogicRegistry::Has(const QString& assetName)
{
    return Factories().contains(assetName);
}

std::unique_ptr<UIFormLogic> UIFormLogicRegistry::Create(const QString& assetName)
{
    const auto it = Factories().constFind(assetName);
    // Calling an empty std::function would throw, so such an entry yields null like a missing one.
    if (it == Factories().constEnd() || !*it)
        return nullptr;
    return (*it)();
}

} // namespace fw
