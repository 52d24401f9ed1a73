#pragma once

#include <vector>

#include "framework/FrameworkComponent.h"

namespace fw {

// Process-wide registry of framework component instances. The shell owns the components; the
// registry only borrows them, one instance per concrete type, in registration order.
class FrameworkEntry
{
  public:
    // Refuses (error log, false) a null pointer or a second instance of the same concrete type.
    static bool Register(FrameworkComponent* component);
    static void Unregister(FrameworkComponent* component);

    template <class T> static T* Get()
    {
        for (FrameworkComponent* c : Components())
            if (T* typed = dynamic_cast<T*>(c))
                return typed;
        return nullptr;
    }

    static FrameworkComponent* Get(const QString& name);
    static const std::vector<FrameworkComponent*>& Components();

    // Shuts every component down in reverse registration order, then empties the registry.
    static void Shutdown();

  private:
    static std::vector<FrameworkComponent*>& Storage();
};

} // namespace fw
