#pragma once

#include <utility>
#include <vector>

// Makes an object that lives until the process ends and is never destroyed:
// tearing down tens of thousands of loaded records one by one would only
// delay the exit. It stays reachable from here, so a leak checker does not
// count it as lost.
template <typename T, typename... Args>
T *keptUntilExit(Args &&...args)
{
    static auto *kept = new std::vector<const void *>;
    T *object = new T(std::forward<Args>(args)...);
    kept->push_back(object);
    return object;
}
