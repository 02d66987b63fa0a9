// Buffers the library keeps between calls (a result it hands back, a work area it reuses): untracked, so that no
// flush frees them, grown on demand and released by the clean-up registry at shut-down.
#pragma once

#include <cstdint>

#include "dalvex/memory.h"

namespace dalvex {

/// Gives a kept buffer room for `count` values, its contents kept, registering `release` for shut-down once.
/// False, and the buffer unchanged, when the request failed with no table current (a table current raises).
template <class T>
bool reserveLasting(T*& block, int32_t& capacity, int32_t count, int32_t& cleanUp, TrashCallback release) {
    if (count <= capacity) return true;
    if (cleanUp == 0) TrashRegister(release, &cleanUp);
    T* grown = static_cast<T*>(ReallocSafe(block, count * static_cast<int32_t>(sizeof(T))));
    if (grown == nullptr) return false;
    block = grown;
    capacity = count;
    return true;
}

/// Frees a kept buffer: the body of its clean-up.
template <class T>
void freeLasting(T*& block, int32_t& capacity) {
    FreeSafe(block);
    block = nullptr;
    capacity = 0;
}

}  // namespace dalvex
