/*
 * Keeps one process-wide list of borrowed component pointers and serves registration, lookup and
 * teardown from it. Teardown works from the back, so a component should be registered after those
 * it needs while shutting down. One that is destroyed earlier has to be unregistered first, or the
 * list keeps a dangling pointer.
 */
#include "framework/FrameworkEntry.h"

#include <algorithm>
#include <typeinfo>

#include "engine/Log.h"

namespace fw {

std::vector<FrameworkComponent*>& FrameworkEntry::Storage()
{
    // Built on first use, so registering does not depend on static initialisation order.
    static std::vector<FrameworkComponent*> components;
    return components;
}

bool FrameworkEntry::Register(FrameworkComponent* component)
{
    if (!component) {
        Log::Error(QStringLiteral("Framework component is invalid."));
        return false;
    }
    auto& components = Storage();
    for (FrameworkComponent* c : components) {
        // Compares the concrete classes, so a second instance is refused even if its Name differs.
        if (typeid(*c) == typeid(*component)) {
            Log::Error(QStringLiteral("Framework component '%1' is already registered.").arg(component->Name()));
            return false;
        }
    }
    components.push_back(component);
    return true;
}

void FrameworkEntry::Unregister(FrameworkComponent* component)
{
    auto& components = Storage();
    components.erase(std::remove(components.begin(), components.end(), component), components.end());
}

FrameworkComponent* FrameworkEntry::Get(const QString& name)
{
    for (FrameworkComponent* c : Storage())
        if (c->Name() == name)
            return c;
    return nullptr;
}

const std::vector<FrameworkComponent*>& FrameworkEntry::Components()
{
    return Storage();
}

void FrameworkEntry::Shutdown()
{
    // Taken out first so a component's Shutdown can still look others up (those not yet torn down)
    // while a second, nested Shutdown finds nothing left to do.
    auto& components = Storage();
    while (!components.empty()) {
        FrameworkComponent* last = components.back();
        last->Shutdown();
        // Removal by value also copes with a component that unregistered itself in its Shutdown,
        // where pop_back would take its neighbour.
        components.erase(std::remove(components.begin(), components.end(), last), components.end());
    }
}

} // namespace fw
