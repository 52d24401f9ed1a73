#pragma once

#include <any>

namespace fw {

// Load requests carry the requester as user data (procedures pass `this`) so handlers can ignore
// results that belong to someone else. True when `userData` holds `who`, as T* or const T*.
template <class T> bool IsUserData(const std::any& userData, const T* who)
{
    if (const auto p = std::any_cast<T*>(&userData))
        return *p == who;
    if (const auto p = std::any_cast<const T*>(&userData))
        return *p == who;
    return false;
}

} // namespace fw
